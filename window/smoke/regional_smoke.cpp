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

using velk::window_smoke::call_script;
using velk::window_smoke::finish;
using velk::window_smoke::Outcome;
using velk::window_smoke::script_answer;

constexpr const char* make_probe = R"JS(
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
const named = (b) => b.getAttribute('aria-label') ?? b.textContent.trim();
const side = await wait(() => document.querySelector('nav[aria-label="Side panel"]'), 'side panel');
(await wait(() => [...side.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Preise'), 'Preise')).click();
const cell = (field) => wait(() => [...document.querySelectorAll('button')].map(named).find((n) => n.startsWith(field + ': ')), field);
return JSON.stringify({
  region: (await window.__velkShell.invoke('regional_locales', {})).numbers,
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

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<RegionalSmoke*>(data);
  const auto answer = script_answer(smoke.outcome, source, result, "a page script failed");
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
  call_script(smoke.view, read_probe, on_read, &smoke);
}

void on_made(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<RegionalSmoke*>(data);
  if (!script_answer(smoke.outcome, source, result, "a page script failed")) return;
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
      call_script(smoke.view, make_probe, on_made, &smoke);
    };
  });
}

}  // namespace velk::window_smoke
