// The frame every smoke check of the window runs in.
#include "window/smoke/window_check.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

namespace velk::window_smoke {

void call_script(WebKitWebView* view, std::string_view script, GAsyncReadyCallback then, void* data) {
  const std::string body = std::string(page_calls) + std::string(script);
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr, then,
                                                 data);
}

std::optional<std::string> script_answer(Outcome& outcome, GObject* source, GAsyncResult* result,
                                         std::string_view failing) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value == nullptr) {
    finish(outcome, 1, fmt::format("{}: {}", failing, error != nullptr ? error->message : "?"));
    if (error != nullptr) g_error_free(error);
    return std::nullopt;
  }
  gchar* text = jsc_value_to_string(value);
  std::string answer = text != nullptr ? text : "";
  g_free(text);
  g_object_unref(value);
  return answer;
}

void finish(Outcome& outcome, int verdict, const std::string& why) {
  if (!why.empty()) fmt::print(stderr, "{} smoke: {}\n", outcome.name, why);
  outcome.verdict = verdict;
  shell::quit_window_program();
}

int run_check(Outcome& outcome, char* program, const std::function<void(shell::WindowProgramOptions&)>& set_up) {
  std::string folder_template = fmt::format("/tmp/velk-{}-smoke-XXXXXX", outcome.name);
  const char* folder = mkdtemp(folder_template.data());
  if (folder == nullptr) return 1;
  gtk_init(nullptr, nullptr);

  shell::WindowProgramOptions options;
  options.argv = {program};
  options.data_folder = folder;
  options.single_instance = false;
  set_up(options);
  // Generous: the machine is shared; this bounds a hang, it times nothing.
  g_timeout_add_seconds(
      180,
      [](gpointer data) -> gboolean {
        finish(*static_cast<Outcome*>(data), 1, "the window did not finish within the time allowed");
        return G_SOURCE_REMOVE;
      },
      &outcome);
  shell::run_window_program(options);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (outcome.verdict == 0) fmt::print("{} smoke: passed\n", outcome.name);
  return outcome.verdict;
}

}  // namespace velk::window_smoke
