// The frame every smoke check of the window runs in.
#include "window/smoke/window_check.hpp"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

namespace velk::window_smoke {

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
