// The velkora-window executable: the desktop window, started by velkora with velkora's command line.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/db/sqlite/sqlite_build.hpp"
#include "shell/app_context.hpp"
#include "shell/start_options.hpp"
#include "window/window_program.hpp"

int main(int argc, char** argv) {
  using velk::shell::StartOptions;
  if (auto checked = velk::core::db::check_sqlite_build(); !checked) {
    fmt::print(stderr, "velkora: {}\n", checked.error());
    return 1;
  }
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto options = velk::shell::read_start_options(arguments);
  if (!options || options->mode != StartOptions::Mode::window) {
    fmt::print(stderr, "velkora-window: started by velkora, which reads its command line\n");
    return 2;
  }
  const std::string id = velk::shell::generate_context().application_id;
  velk::shell::WindowProgramOptions window;
  window.argv.push_back(argc > 0 ? argv[0] : "velkora-window");
  window.argv.insert(window.argv.end(), options->arguments.begin(), options->arguments.end());
  window.data_folder = velk::shell::application_data_folder(id);
  window.velk_database = velk::shell::velk_database_variable();
  return velk::shell::run_window_program(window);
}
