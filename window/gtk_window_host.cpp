// GTK window operations, native file dialogs and page hooks for the shell.
#include "window/gtk_window_host.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "shell/page_scripts.hpp"
#include "shell/system_opener.hpp"
#include "core/expected.hpp"

namespace velk::shell {
namespace {

HostResult gone() { return std::unexpected(std::string("the event loop of the windows has ended")); }

struct DialogWait {
  std::mutex lock;
  std::condition_variable signal;
  bool answered = false;
  std::optional<std::filesystem::path> answer;
};

struct DialogRun {
  GtkFileChooserNative* dialog;
  std::shared_ptr<DialogWait> wait;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  std::optional<std::filesystem::path> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Only a file-system path counts; a dialog answer of another kind is no answer.
    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      picked = std::filesystem::path(file);
      g_free(file);
    }
  }
  {
    std::scoped_lock hold(run->wait->lock);
    run->wait->answer = std::move(picked);
    run->wait->answered = true;
  }
  run->wait->signal.notify_all();
  g_object_unref(run->dialog);
  delete run;
}

struct QuestionWait {
  std::mutex lock;
  std::condition_variable signal;
  bool answered = false;
  bool ok = false;
};

void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* wait = static_cast<std::shared_ptr<QuestionWait>*>(data);
  {
    std::scoped_lock hold((*wait)->lock);
    (*wait)->ok = response == GTK_RESPONSE_OK;
    (*wait)->answered = true;
  }
  (*wait)->signal.notify_all();
  gtk_widget_destroy(GTK_WIDGET(dialog));
  delete wait;
}

}  // namespace

void GtkWindowHost::add_window(std::string_view label, GtkWindow* window, WebKitWebView* view) {
  windows_.insert_or_assign(std::string(label), Entry{window, view, false, std::nullopt});
  // The page's own print (window.print) arrives here.
  g_signal_connect(view, "print", G_CALLBACK(on_print), this);
}

gboolean GtkWindowHost::on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data) {
  auto* self = static_cast<GtkWindowHost*>(data);
  for (auto& [label, entry] : self->windows_) {
    if (entry.view != view) continue;
    // The setup the page set for this print; a later print the page starts without one (another
    // screen's) starts from the print system's own page setup.
    const std::optional<PrintPage> page = std::exchange(entry.print_page, std::nullopt);
    run_print(operation, entry.window, page, self->print_to_file_ ? &*self->print_to_file_ : nullptr);
    return TRUE;
  }
  return FALSE;
}

void GtkWindowHost::remove_window(std::string_view label) {
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

void GtkWindowHost::note_full_screen(std::string_view label, bool on) {
  if (auto it = windows_.find(label); it != windows_.end()) it->second.full_screen = on;
}

HostResult GtkWindowHost::with_window(std::string_view label, const std::function<void(Entry&)>& work) {
  HostResult result = std::unexpected(fmt::format("there is no window {}", label));
  const bool ran = main_.run([&] {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    work(it->second);
    result = {};
  });
  if (!ran) return gone();
  return result;
}

HostResult GtkWindowHost::set_title(std::string_view label, std::string_view title) {
  const std::string text(title);
  return with_window(label, [&](Entry& e) { gtk_window_set_title(e.window, text.c_str()); });
}

HostResult GtkWindowHost::set_min_size(std::string_view label, int width, int height) {
  return with_window(label, [&](Entry& e) {
    GdkGeometry hints{};
    hints.min_width = width;
    hints.min_height = height;
    gtk_window_set_geometry_hints(e.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  });
}

velk::Expected<bool, std::string> GtkWindowHost::is_full_screen(std::string_view label) {
  bool on = false;
  if (auto r = with_window(label, [&](Entry& e) { on = e.full_screen; }); !r) return std::unexpected(r.error());
  return on;
}

HostResult GtkWindowHost::set_full_screen(std::string_view label, bool on) {
  return with_window(label, [&](Entry& e) {
    if (on)
      gtk_window_fullscreen(e.window);
    else
      gtk_window_unfullscreen(e.window);
    // The window manager confirms later; the request is what the next toggle reads.
    e.full_screen = on;
  });
}

HostResult GtkWindowHost::set_zoom(std::string_view label, double factor) {
  return with_window(label, [&](Entry& e) { webkit_web_view_set_zoom_level(e.view, factor); });
}

HostResult GtkWindowHost::set_print_page(std::string_view label, const PrintPage& page) {
  return with_window(label, [&](Entry& e) { e.print_page = page; });
}

std::optional<double> GtkWindowHost::desktop_text_scale() {
  // The desktop's text-scaling setting, where the desktop keeps one.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return std::nullopt;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (schema == nullptr) return std::nullopt;
  std::optional<double> scale;
  if (g_settings_schema_has_key(schema, "text-scaling-factor")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    scale = g_settings_get_double(settings, "text-scaling-factor");
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return scale;
}

HostResult GtkWindowHost::open_window(std::string_view label, std::string_view title) {
  bool made = false;
  const std::string l(label), t(title);
  if (!main_.run([&] { made = maker_ && !windows_.contains(l) && maker_(l, t); })) return gone();
  if (!made) return std::unexpected(fmt::format("the window {} could not be made", label));
  return {};
}

HostResult GtkWindowHost::destroy_window(std::string_view label) {
  return with_window(label, [&](Entry& e) { gtk_widget_destroy(GTK_WIDGET(e.window)); });
}

void GtkWindowHost::bring_forward(std::string_view label) {
  velk::ignore(with_window(label,
                           [&](Entry& e) {
                             gtk_window_deiconify(e.window);
                             gtk_widget_show(GTK_WIDGET(e.window));
                             gtk_window_present(e.window);
                           }),
               "a window that is gone has nothing to bring forward");
}

bool GtkWindowHost::call_page_hook(std::string_view label, PageHook hook, std::uint64_t number) {
  const std::string script = page_hook_script(hook, number);
  const auto start = [this, label = std::string(label), script] {
    auto it = windows_.find(label);
    if (it == windows_.end()) return false;
    webkit_web_view_evaluate_javascript(it->second.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return true;
  };
  if (MainThread::here()) return start();
  // Other threads (the news threads) never wait for the main thread, which may be waiting to
  // stop them.
  MainThread::post([start] { start(); });
  return true;
}

std::optional<std::filesystem::path> GtkWindowHost::run_file_dialog(const DialogRequest& request) {
  if (MainThread::here()) return std::nullopt;  // a dialog is never waited for on the event loop
  auto wait = std::make_shared<DialogWait>();
  const bool shown = main_.run([&] {
    const GtkFileChooserAction action = request.kind == DialogKind::save_file ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : request.kind == DialogKind::folder  ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
    // No title and no owner window: the platform's own title shows.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, nullptr, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    for (const DialogFilter& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
    if (request.folder) gtk_file_chooser_set_current_folder(chooser, request.folder->c_str());
    if (request.file_name && request.kind == DialogKind::save_file) {
      gtk_file_chooser_set_current_name(chooser, request.file_name->c_str());
    }
    if (request.kind == DialogKind::save_file) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    auto* run = new DialogRun{dialog, wait};
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  if (!shown) return std::nullopt;
  std::unique_lock hold(wait->lock);
  while (!wait->answered) {
    if (wait->signal.wait_for(hold, std::chrono::milliseconds(200), [&] { return wait->answered; })) break;
    if (main_.closed()) return std::nullopt;
  }
  return wait->answer;
}

bool GtkWindowHost::ask(const Question& question) {
  if (MainThread::here()) return false;  // never waited for on the event loop
  auto wait = std::make_shared<QuestionWait>();
  const bool shown = main_.run([&] {
    // "%s": the message (which may hold a path from outside) is text, never markup.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                            question.message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), question.title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), question.cancel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), question.ok.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    g_signal_connect(box, "response", G_CALLBACK(on_question_response), new std::shared_ptr<QuestionWait>(wait));
    gtk_widget_show(box);
  });
  if (!shown) return false;
  std::unique_lock hold(wait->lock);
  while (!wait->answered) {
    if (wait->signal.wait_for(hold, std::chrono::milliseconds(200), [&] { return wait->answered; })) break;
    if (main_.closed()) return false;
  }
  return wait->ok;
}

HostResult GtkWindowHost::open_with_system(std::string_view address) { return open_with_default_program(address); }

}  // namespace velk::shell
