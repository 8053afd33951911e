// Smoke check of function keys in the desktop window, run under Xvfb: the page takes F5, F7 and F10 for its
// macros through the real bridge, then real key events for them go through GTK into the web view. Each must
// reach the page's key listener: F5 must not reload the page, F7 must not switch WebKit's caret browsing on
// instead, and F10 must not open a menu. A key the page did not take (F6 here) still reaches it too.
// Usage: velkora_window_smoke keys
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <array>
#include <string>

#include "window/smoke/smoke_checks.hpp"
#include "window/smoke/window_check.hpp"
#include "window/window_program.hpp"

namespace {

using velk::window_smoke::finish;
using velk::window_smoke::Outcome;
using velk::window_smoke::script_answer;

// Listens for keys before the page's own handlers and takes the three keys a table's macros would take,
// handling them as the browse screen handles a key bound to a macro.
constexpr const char* take_probe = R"JS(
window.__velkKeys = [];
window.addEventListener('keydown', (e) => {
  window.__velkKeys.push(e.key);
  // As the browse screen does for a key bound to a macro.
  if (['F5', 'F7', 'F10'].includes(e.key)) e.preventDefault();
}, { capture: true });
await window.__velkShell.invoke('take_function_keys', { keys: ['F5', 'F7', 'F10'] });
return 'taken';
)JS";

constexpr const char* read_probe = R"JS(
return JSON.stringify({ keys: window.__velkKeys ?? null, focused: document.hasFocus() });
)JS";

constexpr std::array<guint, 4> sent_keys{GDK_KEY_F5, GDK_KEY_F7, GDK_KEY_F10, GDK_KEY_F6};
constexpr const char* expected = R"({"keys":["F5","F7","F10","F6"],"focused":true})";

struct KeysSmoke {
  WebKitWebView* view = nullptr;
  Outcome outcome{"keys"};
  int reads = 0;
};

// The page is asked again until it has heard every key: on a loaded machine the web process may
// take seconds to hear the last ones. A minute of asking bounds it.
constexpr guint read_again_ms = 250;
constexpr int most_reads = 240;

gboolean read_back(gpointer data);

// One key pressed and let go on the window, as the X server would deliver it.
void press(GtkWidget* toplevel, guint keyval) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  GdkDisplay* display = gdk_window_get_display(window);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    code = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = FALSE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = 0;
    event->key.keyval = keyval;
    event->key.hardware_keycode = code;
    gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<KeysSmoke*>(data);
  // A reload in between loses the page's listener, and the probe with it.
  const auto answer =
      script_answer(smoke.outcome, source, result, "the keys could not be read back (was the page reloaded?)");
  if (!answer) return;
  const std::string& got = *answer;
  if (got == expected || smoke.reads + 1 >= most_reads) fmt::print("keys smoke: {}\n", got);
  const bool caret = webkit_settings_get_enable_caret_browsing(webkit_web_view_get_settings(smoke.view));
  if (caret) return finish(smoke.outcome, 1, "F7 switched caret browsing on");
  if (got != expected && ++smoke.reads < most_reads) {
    g_timeout_add(read_again_ms, read_back, &smoke);
    return;
  }
  if (got != expected) return finish(smoke.outcome, 1, fmt::format("the page heard {} instead of {}", got, expected));
  finish(smoke.outcome, 0, "");
}

gboolean read_back(gpointer data) {
  auto& smoke = *static_cast<KeysSmoke*>(data);
  webkit_web_view_call_async_javascript_function(smoke.view, read_probe, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_read, &smoke);
  return G_SOURCE_REMOVE;
}

void on_taken(GObject* source, GAsyncResult* result, gpointer data) {
  auto& smoke = *static_cast<KeysSmoke*>(data);
  if (!script_answer(smoke.outcome, source, result, "the page could not take the keys")) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(smoke.view));
  gtk_window_present(GTK_WINDOW(toplevel));
  gtk_widget_grab_focus(GTK_WIDGET(smoke.view));
  for (const guint key : sent_keys) press(toplevel, key);
  // The web process hears the keys on its own time; the reads wait for it, they time nothing.
  g_timeout_add(read_again_ms, read_back, &smoke);
}

}  // namespace

namespace velk::window_smoke {

int keys_smoke(int /*argc*/, char** argv) {
  KeysSmoke smoke;
  return run_check(smoke.outcome, argv[0], [&](velk::shell::WindowProgramOptions& options) {
    options.on_main_page_loaded = [&smoke](WebKitWebView* view) {
      smoke.view = view;
      webkit_web_view_call_async_javascript_function(view, take_probe, -1, nullptr, nullptr, nullptr, nullptr, on_taken,
                                                     &smoke);
    };
  });
}

}  // namespace velk::window_smoke
