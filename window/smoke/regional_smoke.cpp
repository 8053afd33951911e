// Smoke check of the regional forms in the real window, run under Xvfb with a German region: a Prices
// table with an amount and a date is made in the first start's database, the page is loaded again, the
// table is opened from the side panel, and its cells must read as the browser shows them for the same
// region ("1.234,50", "16. Mai 2024"), whatever language the web view itself reports.
// Usage: velkora_window_smoke regional
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <cstdlib>
#include <string>

#include "window/smoke/smoke_checks.hpp"
#include "window/smoke/window_check.hpp"
#include "window/window_program.hpp"

namespace {

using velk::window_smoke::finish;
using velk::window_smoke::Outcome;

constexpr const char* make_probe = R"JS(
const run = async (command, args) => {
  const answer = await window.__velkShell.invoke('execute', { command: { command, args } });
  if (answer.response === 'error') throw new Error(command + ': ' + JSON.stringify(answer));
  return answer.data;
};
const table = await run('create_table', {
  display_name: 'Preise',
  fields: [
    { display_name: 'Preis', field_type: { kind: 'decimal', scale: 2 } },
    { display_name: 'Geliefert', field_type: { kind: 'date' } },
  ],
});
const [price, delivered] = table.fields.map((f) => f.ident);
const values = { [price]: { type: 'decimal', value: '1234.50' }, [delivered]: { type: 'date', value: '2024-05-16' } };
await run('commit_edit', { table: table.ident, edits: [{ edit: 'insert', values }] });
setTimeout(() => location.reload(), 0);
return 'made';
)JS";

constexpr const char* read_probe = R"JS(
const wait = async (find, what) => {
  for (let i = 0; i < 600; i++) {
    const got = find();
    if (got) return got;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the page shows no ' + what);
};
const named = (b) => b.getAttribute('aria-label') ?? b.textContent.trim();
const side = await wait(() => document.querySelector('nav[aria-label="Side panel"]'), 'side panel');
(await wait(() => [...side.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Preise'), 'Preise')).click();
const cell = (field) => wait(() => [...document.querySelectorAll('button')].map(named).find((n) => n.startsWith(field + ': ')), field);
return JSON.stringify({
  region: await window.__velkShell.invoke('regional_locale', {}),
  price: await cell('Preis'),
  date: await cell('Geliefert'),
  webView: navigator.language,
});
)JS";

constexpr const char* expected = R"("region":"de-DE","price":"Preis: 1.234,50","date":"Geliefert: 16. Mai 2024")";

struct RegionalSmoke {
  WebKitWebView* view = nullptr;
  gulong reloaded = 0;
  Outcome outcome{"regional"};
};

// A page script's answer as text; a failure finishes the smoke and answers nothing.
std::optional<std::string> script_answer(RegionalSmoke& smoke, GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value == nullptr) {
    finish(smoke.outcome, 1, std::string("a page script failed: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
    return std::nullopt;
  }
  gchar* text = jsc_value_to_string(value);
  std::string answer = text != nullptr ? text : "";
  g_free(text);
  g_object_unref(value);
  return answer;
}

void call(RegionalSmoke& smoke, const char* script, GAsyncReadyCallback then) {
  webkit_web_view_call_async_javascript_function(smoke.view, script, -1, nullptr, nullptr, nullptr, nullptr, then,
                                                 &smoke);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<RegionalSmoke*>(data);
  const auto answer = script_answer(smoke, source, result);
  if (!answer) return;
  fmt::print("regional smoke: the window shows {}\n", *answer);
  if (answer->find(expected) == std::string::npos)
    return finish(smoke.outcome, 1, fmt::format("expected {}", expected));
  finish(smoke.outcome, 0, "");
}

void on_reloaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& smoke = *static_cast<RegionalSmoke*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handler_disconnect(smoke.view, smoke.reloaded);
  call(smoke, read_probe, on_read);
}

void on_made(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<RegionalSmoke*>(data);
  if (!script_answer(smoke, source, result)) return;
  smoke.reloaded = g_signal_connect(smoke.view, "load-changed", G_CALLBACK(on_reloaded), &smoke);
}

}  // namespace

namespace velk::window_smoke {

int regional_smoke(int, char** argv) {
  // A German computer; the locale need not be installed, as the region is read from the names.
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  RegionalSmoke smoke;
  return run_check(smoke.outcome, argv[0], [&](velk::shell::WindowProgramOptions& options) {
    options.on_main_page_loaded = [&smoke](WebKitWebView* view) {
      smoke.view = view;
      call(smoke, make_probe, on_made);
    };
  });
}

}  // namespace velk::window_smoke
