// The velkora executable: the window, or with --serve the loopback bridge.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/db/sqlite_build.hpp"
#include "shell/app_context.hpp"
#include "shell/gtk/window_program.hpp"
#include "shell/loopback/loopback_server.hpp"
#include "shell/page_assets.hpp"
#include "shell/shell.hpp"
#include "shell/start_options.hpp"

namespace {

constexpr const char* usage =
    "usage: velkora [--version | --check | --help | --serve [--port N]] [database | link ...]\n";

int print_usage(const std::string& why) {
  fmt::print(stderr, "velkora: {}\n{}", why, usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using velk::shell::StartOptions;
  if (auto checked = velk::core::db::check_sqlite_build(); !checked) {
    fmt::print(stderr, "velkora: {}\n", checked.error());
    return 1;
  }
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto options = velk::shell::read_start_options(arguments);
  if (!options) return print_usage(options.error());

  switch (options->mode) {
    case StartOptions::Mode::help: fmt::print("{}", usage); return 0;
    case StartOptions::Mode::version:
      fmt::print("Velkora {} (SQLite {})\n", VELK_VERSION, velk::core::db::sqlite_version_text());
      return 0;
    case StartOptions::Mode::check:
      if (velk::shell::find_page_asset("/index.html") == nullptr) {
        fmt::print(stderr, "velkora: the page is missing from this build\n");
        return 1;
      }
      fmt::print("Velkora {}: SQLite {}, {} page files\n", VELK_VERSION, velk::core::db::sqlite_version_text(),
                 velk::shell::page_assets().size());
      return 0;
    case StartOptions::Mode::serve: {
      const std::string id = velk::shell::generate_context().application_id;
      return velk::shell::run_loopback_bridge({options->port, options->arguments,
                                               velk::shell::application_data_folder(id),
                                               velk::shell::velk_database_variable(), options->test_dialogs});
    }
    case StartOptions::Mode::window: {
      const std::string id = velk::shell::generate_context().application_id;
      velk::shell::WindowProgramOptions window;
      window.argv.push_back(argc > 0 ? argv[0] : "velkora");
      window.argv.insert(window.argv.end(), options->arguments.begin(), options->arguments.end());
      window.data_folder = velk::shell::application_data_folder(id);
      window.velk_database = velk::shell::velk_database_variable();
      return velk::shell::run_window_program(window);
    }
  }
  return 0;
}
