// The GTK application: windows, web views, the bridge's message handler and window events.
#include "window/window_program.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

#include <map>
#include <memory>

#include "shell/app_context.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/calls/page_call.hpp"
#include "window/gtk_window_host.hpp"
#include "window/main_thread.hpp"
#include "window/page_scheme.hpp"
#include "shell/navigation_check.hpp"
#include "shell/page_scripts.hpp"
#include "shell/panic_hook.hpp"
#include "shell/shell.hpp"
#include "shell/system_opener.hpp"
#include "shell/window_geometry.hpp"

namespace velk::shell {
namespace {

class Program;

struct WindowEntry {
  Program* program = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WindowGeometry geometry;
  bool reported_load = false;
};

class Program {
 public:
  explicit Program(const WindowProgramOptions& options)
      : options_(options),
        context_(generate_context()),
        host_(main_),
        layer_(context_.version, write_to_stderr),
        panic_([this](std::string_view line) { layer_.journal(line); }),
        shell_(context_, layer_, host_),
        bridge_(shell_),
        geometry_file_(options.data_folder / ".window-state.json") {
    host_.set_window_maker(
        [this](const std::string& label, const std::string& title) { return open_window(label, title); });
    if (options.print_to_file) host_.set_print_to_file(PrintToFile{*options.print_to_file, options.on_printed});
  }

  int run() {
    const auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                      (options_.single_instance ? 0 : G_APPLICATION_NON_UNIQUE));
    app_ = gtk_application_new(context_.application_id.c_str(), flags);
    g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
    // Asked to stop from outside, the program ends its loop and keeps its windows' geometry.
    const guint on_term = g_unix_signal_add(SIGTERM, on_stop_signal, app_);
    const guint on_int = g_unix_signal_add(SIGINT, on_stop_signal, app_);
    std::vector<char*> argv;
    for (const std::string& a : options_.argv) argv.push_back(const_cast<char*>(a.c_str()));
    const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(argv.size()), argv.data());
    g_source_remove(on_term);
    g_source_remove(on_int);
    for (const auto& [label, entry] : windows_) save_geometry(*entry);
    // Nothing may wait for the event loop any more.
    main_.close();
    shell_.news().stop_all();
    bridge_.join();
    g_object_unref(app_);
    if (web_context_ != nullptr) g_object_unref(web_context_);
    return status;
  }

  static void quit() {
    if (GApplication* app = g_application_get_default()) g_application_quit(app);
  }

 private:
  static gboolean on_stop_signal(gpointer app) {
    g_application_quit(G_APPLICATION(app));
    return G_SOURCE_CONTINUE;
  }

  static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    auto* self = static_cast<Program*>(data);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    g_strfreev(argv);
    if (g_application_command_line_get_is_remote(command_line)) {
      const gchar* folder = g_application_command_line_get_cwd(command_line);
      self->shell_.second_start(arguments, folder != nullptr ? folder : "/");
    } else {
      self->first_start(arguments);
    }
    return 0;
  }

  void first_start(const std::vector<std::string>& arguments) {
    web_context_ = make_web_context();
    geometry_ = load_window_states(geometry_file_);
    if (!open_window(context_.main_window.label, context_.main_window.title)) {
      // Without its window the program has nothing to show.
      fmt::print(stderr, "Velkora: the Velkora window could not be created\n");
      g_application_quit(G_APPLICATION(app_));
      return;
    }
    shell_.setup(arguments, options_.data_folder, options_.velk_database);
  }

  WebKitWebContext* make_web_context() {
    // The page's storage lives in the program's own folders and is kept between runs.
    const std::string data = (options_.data_folder / "web-view").string();
    const std::string cache =
        (std::filesystem::path(g_get_user_cache_dir()) / context_.application_id / "web-view").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    register_page_scheme(web, context_);
    return web;
  }

  bool open_window(const std::string& label, const std::string& title) {
    auto entry = std::make_unique<WindowEntry>();
    entry->program = this;
    entry->label = label;
    GtkWidget* window = gtk_application_window_new(app_);
    entry->window = GTK_WINDOW(window);
    gtk_window_set_title(entry->window, title.c_str());

    GdkGeometry hints{};
    hints.min_width = context_.main_window.min_width;
    hints.min_height = context_.main_window.min_height;
    gtk_window_set_geometry_hints(entry->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    restore_geometry(*entry);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, std::string(bridge_handler).c_str(),
                                                                           std::string(bridge_world).c_str());
    g_signal_connect(content, ("script-message-with-reply-received::" + std::string(bridge_handler)).c_str(),
                     G_CALLBACK(on_bridge_message), entry.get());
    add_script(content, page_bridge_script(), nullptr);
    add_script(content, bridge_world_script(), std::string(bridge_world).c_str());

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                              content, "settings", settings, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    entry->view = WEBKIT_WEB_VIEW(view);

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), entry.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), entry.get());
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), entry.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), entry.get());
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), entry.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), entry.get());
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), entry.get());

    gtk_container_add(GTK_CONTAINER(window), view);
    host_.add_window(label, entry->window, entry->view);
    shell_.windows().desk_for_window(label);
    gtk_widget_show_all(window);
    const std::string page = page_address(context_.main_window);
    webkit_web_view_load_uri(entry->view, page.c_str());
    windows_.emplace(label, std::move(entry));
    return true;
  }

  static void add_script(WebKitUserContentManager* content, std::string_view source, const char* world) {
    const std::string text(source);
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  void restore_geometry(WindowEntry& entry) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(entry.window));
    auto it = geometry_.find(entry.label);
    if (it == geometry_.end()) {
      gtk_window_set_default_size(entry.window, context_.main_window.width, context_.main_window.height);
      entry.geometry.width = static_cast<std::uint32_t>(context_.main_window.width * scale);
      entry.geometry.height = static_cast<std::uint32_t>(context_.main_window.height * scale);
      return;
    }
    const WindowGeometry& g = it->second;
    entry.geometry = g;
    gtk_window_set_default_size(entry.window, static_cast<int>(g.width) / scale, static_cast<int>(g.height) / scale);
    gtk_window_move(entry.window, g.x, g.y);
    gtk_window_set_decorated(entry.window, g.decorated);
    if (g.maximized) gtk_window_maximize(entry.window);
    if (g.fullscreen) {
      gtk_window_fullscreen(entry.window);
      host_.note_full_screen(entry.label, true);
    }
  }

  void save_geometry(const WindowEntry& entry) {
    WindowStates states = load_window_states(geometry_file_);
    states[entry.label] = entry.geometry;
    geometry_[entry.label] = entry.geometry;
    if (auto saved = save_window_states(geometry_file_, states); !saved) {
      shell_.note("the window geometry could not be kept: " + saved.error());
    }
  }

  // A call of the page's bridge. Only our own page in the main frame can reach this handler: it
  // lives in a script world of its own whose one script runs in the top frame alone.
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    Program& self = *entry->program;
    const char* address = webkit_web_view_get_uri(entry->view);
    if (address == nullptr || !is_own_page_address(address) || !jsc_value_is_string(value)) {
      self.layer_.journal("a call that did not come from Velkora's own page was dropped");
      webkit_script_message_reply_return_error_message(reply, "refused");
      return TRUE;
    }
    char* text = jsc_value_to_string(value);
    const std::string call_text(text);
    g_free(text);
    auto call = read_page_call(call_text);
    if (!call) {
      self.layer_.journal("a call that the bridge could not read was dropped");
      webkit_script_message_reply_return_error_message(reply, "refused");
      return TRUE;
    }
    JSCContext* js = jsc_value_get_context(value);
    g_object_ref(js);
    webkit_script_message_reply_ref(reply);
    self.bridge_.invoke_text(entry->label, std::move(call->name), std::string(call->args), [js, reply](Reply answer) {
      std::string envelope = reply_envelope_text(answer);
      MainThread::post([js, reply, envelope = std::move(envelope)] {
        JSCValue* v = jsc_value_new_string(js, envelope.c_str());
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
      });
    });
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = address != nullptr ? address : "";
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const LinkClick click{.address = uri,
                          .button = static_cast<int>(webkit_navigation_action_get_mouse_button(action)),
                          .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
                          .shift = (modifiers & GDK_SHIFT_MASK) != 0,
                          .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
                          .alt = (modifiers & GDK_MOD1_MASK) != 0,
                          .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION};
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        click_opens_with_system(click)) {
      webkit_policy_decision_ignore(decision);
      if (auto opened = open_with_default_program(uri); !opened) entry->program->shell_.note(opened.error());
      return TRUE;
    }
    if (!entry->program->shell_.guard_navigation(uri) || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // A page opens no windows of its own.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    Program& self = *entry->program;
    self.shell_.page_load(entry->label, event == WEBKIT_LOAD_STARTED);
    if (event == WEBKIT_LOAD_FINISHED && !entry->reported_load && entry->label == self.context_.main_window.label &&
        self.options_.on_main_page_loaded) {
      entry->reported_load = true;
      self.options_.on_main_page_loaded(view);
    }
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    return entry->program->shell_.close_requested(entry->label) ? FALSE : TRUE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    Program& self = *entry->program;
    const std::string label = entry->label;
    self.save_geometry(*entry);
    self.host_.remove_window(label);
    self.shell_.window_destroyed(label);
    self.bridge_.forget_window(label);
    self.windows_.erase(label);  // frees the entry
  }

  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    if (event->keyval >= GDK_KEY_F1 && event->keyval <= GDK_KEY_F12) {
      const int number = static_cast<int>(event->keyval - GDK_KEY_F1) + 1;
      if (entry->program->shell_.function_key(entry->label, number) == BrowserKeyAction::reload) {
        webkit_web_view_reload(entry->view);
      }
    }
    return FALSE;  // the page sees every key
  }

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    WindowGeometry& g = entry->geometry;
    if (!g.maximized && !g.fullscreen) {
      int w = 0, h = 0, x = 0, y = 0;
      gtk_window_get_size(entry->window, &w, &h);
      gtk_window_get_position(entry->window, &x, &y);
      const int scale = gtk_widget_get_scale_factor(widget);
      g.width = static_cast<std::uint32_t>(w * scale);
      g.height = static_cast<std::uint32_t>(h * scale);
      g.prev_x = g.x;
      g.prev_y = g.y;
      g.x = x;
      g.y = y;
    }
    g.decorated = gtk_window_get_decorated(entry->window);
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    const auto state = event->new_window_state;
    entry->geometry.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    entry->geometry.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    entry->geometry.visible = (state & GDK_WINDOW_STATE_WITHDRAWN) == 0;
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
      entry->program->host_.note_full_screen(entry->label, entry->geometry.fullscreen);
    }
    return FALSE;
  }

  const WindowProgramOptions& options_;
  AppContext context_;
  MainThread main_;
  GtkWindowHost host_;
  AppWindowLayer layer_;
  PanicHook panic_;
  Shell shell_;
  CommandBridge bridge_;
  std::filesystem::path geometry_file_;
  WindowStates geometry_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows_;
};

}  // namespace

int run_window_program(const WindowProgramOptions& options) {
  Program program(options);
  return program.run();
}

void quit_window_program() { Program::quit(); }

}  // namespace velk::shell
