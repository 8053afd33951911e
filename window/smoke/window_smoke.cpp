// Smoke check of the desktop window, run under Xvfb: opens the real window on the embedded page,
// calls `execute` with ping through the real bridge (answered by a stand-in engine), checks the
// page's security policy and that no frame or page script reaches the bridge's handler, takes a
// screenshot, prints the page through the print operation into a PDF file with a letter page on
// its side and a 12 mm margin and reads that file back with pdfinfo and pdftotext, then closes the
// window through the closing handshake.
// Usage: velkora_window_smoke window <screenshot.png>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "window/smoke/smoke_checks.hpp"
#include "window/smoke/window_check.hpp"
#include "window/window_program.hpp"
#include "core/json/parsed_value.hpp"

namespace {

using velk::window_smoke::finish;
using velk::window_smoke::Outcome;
using velk::window_smoke::script_answer;

namespace json = velk::core::json;

// A member of the probe's answer as compact text, keys in byte order; empty when it is missing.
std::string member_text(const json::Content& answer, std::string_view key) {
  const json::Content* member = json::member_of(answer, key);
  return member != nullptr ? json::content_text(*member) : std::string();
}

constexpr const char* probe = R"JS(
const answer = await window.__velkShell.invoke('execute', { command: { command: 'ping', args: { token: 'smoke' } } });
await window.__velkShell.invoke('set_window_title', { title: 'Smoke — Velkora' });
await window.__velkShell.invoke('set_zoom', { factor: 1.25 });
const fullScreen = await window.__velkShell.invoke('toggle_full_screen', {});
const normal = await window.__velkShell.invoke('toggle_full_screen', {});
await window.__velkShell.invoke('set_zoom', { factor: 1 });
let refused = null;
try { await window.__velkShell.invoke('Execute', {}); } catch (e) { refused = e; }
const inline = await new Promise((resolve) => {
  document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true });
  const s = document.createElement('script');
  s.textContent = 'window.__velkInline = 1';
  document.head.append(s);
  setTimeout(() => resolve('ran: ' + ('__velkInline' in window)), 5000);
});
const frame = await new Promise((resolve) => {
  const f = document.createElement('iframe');
  f.srcdoc = '<p>frame</p>';
  f.onload = () => {
    const w = f.contentWindow;
    resolve(w.__velkShell ? 'bridge' : (w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.velk ? 'handler' : 'none'));
  };
  document.body.append(f);
});
const heading = document.querySelector('h1');
return JSON.stringify({
  answer, refused, inline, frame, fullScreen, normal,
  heading: heading ? heading.textContent : null,
  pageHandler: !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velk),
});
)JS";

// The page's print: the setup as the reports screens hand it over, the page rule they register
// beside it, then the page's own print of a holder of sheets like theirs (the print style sheet
// shows only that). The web view leaves the rule's size and margin to the page setup, so the margin
// is there once, not twice.
constexpr const char* print_probe = R"JS(
await window.__velkShell.invoke('set_print_page', { paper: 'letter', orientation: 'landscape', margin: 12 });
const rule = document.createElement('style');
rule.nonce = document.querySelector('style[nonce]')?.nonce ?? '';
rule.textContent = '@page { size: letter landscape; margin: 12mm; }';
document.head.append(rule);
const holder = document.createElement('div');
holder.className = 'report-pages';
holder.textContent = 'Smoke sheet';
document.body.append(holder);
let after = false;
window.addEventListener('afterprint', () => (after = true), { once: true });
window.print();
await new Promise((resolve) => setTimeout(resolve, 500));
return after ? 'afterprint' : 'no afterprint';
)JS";

struct Smoke {
  std::string screenshot;
  std::string pdf;
  // The print's end and the page's return from it, in either order.
  std::optional<std::string> print_failure;
  std::optional<std::string> page_print;
  WebKitWebView* view = nullptr;
  Outcome outcome{"window"};
  bool closing = false;
};

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<Smoke*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (surface == nullptr) {
    finish(smoke.outcome, 1, std::string("no screenshot: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
    return;
  }
  const cairo_status_t written = cairo_surface_write_to_png(surface, smoke.screenshot.c_str());
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) return finish(smoke.outcome, 1, "the screenshot could not be written");
  fmt::print("window smoke: screenshot in {}\n", smoke.screenshot);
  // Closing goes through the handshake: the page has no closing hook yet, so the close script
  // asks for close_window through the bridge, and the window goes.
  smoke.outcome.verdict = 0;
  smoke.closing = true;
  gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(smoke.view))));
}

// The output of a poppler tool on the printed file; nothing when it could not run.
std::optional<std::string> poppler(const char* tool, std::vector<const char*> arguments, const std::string& pdf) {
  std::vector<char*> argv{const_cast<char*>(tool)};
  for (const char* a : arguments) argv.push_back(const_cast<char*>(a));
  argv.push_back(const_cast<char*>(pdf.c_str()));
  argv.push_back(const_cast<char*>("-"));
  if (std::string_view(tool) == "pdfinfo") argv.pop_back();
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                                    &status, &error);
  if (error != nullptr) g_error_free(error);
  std::optional<std::string> text;
  if (ran && g_spawn_check_wait_status(status, nullptr)) text = out != nullptr ? out : "";
  g_free(out);
  return text;
}

void check_printed(Smoke& smoke) {
  if (!smoke.print_failure || !smoke.page_print) return;
  if (!smoke.print_failure->empty()) return finish(smoke.outcome, 1, "the print failed: " + *smoke.print_failure);
  // The page goes back to its own text size on this event.
  if (*smoke.page_print != "afterprint") return finish(smoke.outcome, 1, "the page heard no afterprint");
  auto info = poppler("pdfinfo", {}, smoke.pdf);
  if (!info) return finish(smoke.outcome, 1, "pdfinfo could not read the printed file");
  // Letter on its side: 11 x 8.5 inches.
  if (info->find("Page size:       792 x 612 pts") == std::string::npos) {
    return finish(smoke.outcome, 1, "the printed page is not letter on its side:\n" + *info);
  }
  auto words = poppler("pdftotext", {"-bbox"}, smoke.pdf);
  if (!words) return finish(smoke.outcome, 1, "pdftotext could not read the printed file");
  const auto at = words->find(">Smoke<");
  if (at == std::string::npos) return finish(smoke.outcome, 1, "the sheet is not on the printed page:\n" + *words);
  // The word's left edge stands at the 12 mm margin (34 pt) of the page setup, and not twice as far in.
  const auto x = words->rfind("xMin=\"", at);
  const double left = x == std::string::npos ? 0 : std::atof(words->c_str() + x + 6);
  const double margin = 12 * 72 / 25.4;
  if (left < margin - 0.5 || left > margin + 6)
    return finish(smoke.outcome, 1, fmt::format("the sheet starts {} pt from the edge, not at the margin", left));
  fmt::print("window smoke: printed letter on its side, the sheet {:.1f} pt from the left edge\n", left);
  webkit_web_view_get_snapshot(smoke.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               on_snapshot, &smoke);
}

void on_print_probe(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<Smoke*>(data);
  auto text = script_answer(smoke.outcome, source, result, "the page's print failed");
  if (!text) return;
  smoke.page_print = std::move(*text);
  check_printed(smoke);
}

void on_probe(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<Smoke*>(data);
  const auto answer = script_answer(smoke.outcome, source, result, "the page's probe failed");
  if (!answer) return;
  const std::string& got = *answer;
  fmt::print("window smoke: {}\n", got);
  auto read = json::parsed_value_from_text(got);
  if (!read) return finish(smoke.outcome, 1, "the probe answered no JSON");
  const auto r = [&](std::string_view key) { return member_text(*read, key); };
  if (r("answer") != R"({"data":{"token":"smoke"},"response":"pong"})") {
    return finish(smoke.outcome, 1, "execute ping did not answer pong from the main window's database");
  }
  if (r("refused") != R"("there is no command named \"Execute\"")")
    return finish(smoke.outcome, 1, "an unknown command was not refused");
  if (r("inline") != R"("script-src-elem")" && r("inline") != R"("script-src")")
    return finish(smoke.outcome, 1, "an inline script ran");
  if (r("frame") != R"("none")") return finish(smoke.outcome, 1, "a frame reached the bridge");
  if (r("pageHandler") != "false") return finish(smoke.outcome, 1, "page scripts see the bridge's message handler");
  // The first start opened "My Database", so the page lands in it; the databases screen shows
  // when it asked before the database was open.
  if (r("heading") != R"("Schema")" && r("heading") != R"("Databases")")
    return finish(smoke.outcome, 1, "the page did not show its heading");
  if (r("fullScreen") != "true" || r("normal") != "false")
    return finish(smoke.outcome, 1, "toggle_full_screen did not answer true, then false");
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(smoke.view)));
  // The page sets its own titles through the same command, so either call may be the last one.
  const char* title = gtk_window_get_title(window);
  // With a database open the page's own titles begin "Velkora | ".
  if (title == nullptr ||
      !(std::string_view(title).ends_with("Velkora") || std::string_view(title).starts_with("Velkora | ")))
    return finish(smoke.outcome, 1, "set_window_title did not set it");
  webkit_web_view_call_async_javascript_function(smoke.view, print_probe, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_print_probe, &smoke);
}

}  // namespace

namespace velk::window_smoke {

int window_smoke(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: velkora_window_smoke window <screenshot.png>\n");
    return 2;
  }
  Smoke smoke;
  smoke.screenshot = argv[1];
  smoke.pdf = smoke.screenshot + ".pdf";
  return run_check(smoke.outcome, argv[0], [&](velk::shell::WindowProgramOptions& options) {
    options.on_main_page_loaded = [&smoke](WebKitWebView* view) {
      smoke.view = view;
      webkit_web_view_call_async_javascript_function(view, probe, -1, nullptr, nullptr, nullptr, nullptr, on_probe,
                                                     &smoke);
    };
    options.print_to_file = smoke.pdf;
    options.on_printed = [&smoke](const std::string& failure) {
      smoke.print_failure = failure;
      check_printed(smoke);
    };
  });
}

}  // namespace velk::window_smoke
