// Smoke check of printing a report from the real window, run under Xvfb: a Customers table is made in
// the first start's database, the page is loaded again so its side panel lists it, then Customers is
// opened from the side panel, shown in Preview and printed with the screen's own Print… button. The
// real print dialog opens and is answered as a person would: Print to File, the file, Print. The
// preview's sheet lies on its side (A4 landscape). pdftotext must find the names the preview shows.
// Usage: velkora_window_smoke print <pdf>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "window/smoke/smoke_checks.hpp"
#include "window/smoke/window_check.hpp"
#include "window/window_program.hpp"

namespace {

using velk::window_smoke::call_script;
using velk::window_smoke::finish;
using velk::window_smoke::Outcome;
using velk::window_smoke::script_answer;

constexpr std::array<const char*, 3> names{"Ann Smith", "Bo Lindqvist", "Cy Okafor"};

// Makes the table through the real bridge, then loads the page again, as a restart would.
constexpr const char* make_probe = R"JS(
const table = await run('create_table', {
  display_name: 'Customers',
  fields: [
    { display_name: 'Name', field_type: { kind: 'text' } },
    { display_name: 'Town', field_type: { kind: 'text' } },
  ],
});
const [name, town] = table.fields.map((f) => f.ident);
const edits = names.map((n, i) => ({
  edit: 'insert',
  values: { [name]: { type: 'text', value: n }, [town]: { type: 'text', value: 'Town ' + (i + 1) } },
}));
await run('commit_edit', { table: table.ident, edits });
setTimeout(() => location.reload(), 0);
return 'made';
)JS";

// As a person does it: the table from the side panel, Preview, then Print… once the sheet shows.
constexpr const char* print_probe = R"JS(
const button = (within, label) => [...within.querySelectorAll('button')].find((b) => b.textContent.trim() === label);
const side = await wait(() => document.querySelector('nav[aria-label="Side panel"]'), 'side panel');
(await wait(() => button(side, 'Customers'), 'Customers in the side panel')).click();
(await wait(() => button(document, 'Preview'), 'Preview')).click();
await wait(() => document.querySelector('[data-report-pages]')?.textContent.includes(names[names.length - 1]), 'preview sheet');
const print = await wait(() => {
  const b = document.querySelector('[data-preview-screen] [data-print]');
  return b && !b.disabled ? b : null;
}, 'Print… button');
print.click();
return 'asked';
)JS";

struct PrintSmoke {
  std::string pdf;
  WebKitWebView* view = nullptr;
  gulong reloaded = 0;
  bool file_chosen = false;
  Outcome outcome{"print"};
};

// The text pdftotext reads from the printed file; nothing when it could not run.
std::optional<std::string> printed_text(const std::string& pdf) {
  std::array<char*, 5> argv{const_cast<char*>("pdftotext"), const_cast<char*>("-layout"),
                            const_cast<char*>(pdf.c_str()), const_cast<char*>("-"), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                                    &status, nullptr);
  std::optional<std::string> text;
  if (ran && g_spawn_check_wait_status(status, nullptr)) text = out != nullptr ? out : "";
  g_free(out);
  return text;
}

void check_printed(PrintSmoke& smoke, const std::string& failure) {
  if (!failure.empty()) return finish(smoke.outcome, 1, "the print failed: " + failure);
  const auto text = printed_text(smoke.pdf);
  if (!text) return finish(smoke.outcome, 1, "pdftotext could not read the printed file");
  for (const char* name : names) {
    if (text->find(name) == std::string::npos)
      return finish(smoke.outcome, 1, fmt::format("\"{}\" is not on the printed pages:\n{}", name, *text));
  }
  if (text->find("Customers") == std::string::npos)
    return finish(smoke.outcome, 1, "the report's heading is not on the printed pages:\n" + *text);
  fmt::print("print smoke: the printed pages read\n{}\n", *text);
  finish(smoke.outcome, 0, "");
}

// A page script's end: a failure finishes the smoke.
bool script_ended(PrintSmoke& smoke, GObject* source, GAsyncResult* result) {
  return script_answer(smoke.outcome, source, result, "a page script failed").has_value();
}

// The names go in as the script's first line, so both scripts and the check read one list.
void call(PrintSmoke& smoke, const char* script, GAsyncReadyCallback then) {
  std::string body = "const names = [";
  for (const char* name : names) body += fmt::format("'{}', ", name);
  body += "];\n";
  body += script;
  call_script(smoke.view, body, then, &smoke);
}

void on_printing(GObject* source, GAsyncResult* result, gpointer data) {
  script_ended(*static_cast<PrintSmoke*>(data), source, result);
}

void on_reloaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& smoke = *static_cast<PrintSmoke*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handler_disconnect(smoke.view, smoke.reloaded);
  call(smoke, print_probe, on_printing);
}

void on_made(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<PrintSmoke*>(data);
  if (!script_ended(smoke, source, result)) return;
  smoke.reloaded = g_signal_connect(smoke.view, "load-changed", G_CALLBACK(on_reloaded), &smoke);
}

// The print dialog, once it is up: the file printer picked with the file to write, then Print, as a
// person would answer it.
GtkPrintUnixDialog* open_print_dialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkPrintUnixDialog* found = nullptr;
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_PRINT_UNIX_DIALOG(w->data);
  }
  g_list_free(windows);
  return found;
}

gboolean answer_dialog(gpointer data) {
  auto& smoke = *static_cast<PrintSmoke*>(data);
  GtkPrintUnixDialog* dialog = open_print_dialog();
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  if (!smoke.file_chosen) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
    gchar* uri = g_filename_to_uri(smoke.pdf.c_str(), nullptr, nullptr);
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_unix_dialog_set_settings(dialog, settings);
    g_object_unref(settings);
    smoke.file_chosen = true;
    return G_SOURCE_CONTINUE;
  }
  // The printers are listed a while after the dialog shows.
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
  if (printer == nullptr || std::string_view(gtk_printer_get_name(printer)) != "Print to File")
    return G_SOURCE_CONTINUE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return G_SOURCE_REMOVE;
}

// Every print operation's end, whoever started it.
gboolean on_print_finished(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
  auto& smoke = *static_cast<PrintSmoke*>(data);
  g_idle_add(
      [](gpointer d) {
        check_printed(*static_cast<PrintSmoke*>(d), "");
        return G_SOURCE_REMOVE;
      },
      &smoke);
  return FALSE;
}

}  // namespace

namespace velk::window_smoke {

int print_smoke(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: velkora_window_smoke print <pdf>\n");
    return 2;
  }
  PrintSmoke smoke;
  smoke.pdf = argv[1];
  // A file left from an earlier run would make the dialog ask whether to replace it.
  std::error_code gone;
  std::filesystem::remove(smoke.pdf, gone);
  return run_check(smoke.outcome, argv[0], [&](velk::shell::WindowProgramOptions& options) {
    options.on_main_page_loaded = [&smoke](WebKitWebView* view) {
      smoke.view = view;
      call(smoke, make_probe, on_made);
    };
    g_timeout_add(100, answer_dialog, &smoke);
    // The class is made before its signal can be looked up; it stays for the program's life.
    g_type_class_ref(WEBKIT_TYPE_PRINT_OPERATION);
    g_signal_add_emission_hook(g_signal_lookup("finished", WEBKIT_TYPE_PRINT_OPERATION), 0, on_print_finished, &smoke,
                               nullptr);
  });
}

}  // namespace velk::window_smoke
