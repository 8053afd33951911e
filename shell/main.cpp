// The velkora executable: with --serve the loopback bridge; the window is a program of its own beside
// this one (velkora-window), so that serving a browser never loads the GTK and WebKit libraries.
#include <fmt/format.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db/formats/program_version.hpp"
#include "core/db/sqlite/mapped_reads.hpp"
#include "core/db/sqlite/sqlite_build.hpp"
#include "shell/app_context.hpp"
#include "shell/loopback/loopback_server.hpp"
#include "shell/page_assets.hpp"
#include "shell/start_options.hpp"
#include "core/expected.hpp"

namespace {

constexpr const char* usage =
    "usage: velkora [--version | --check | --help | --serve [--port N]] [database | link ...]\n";

int print_failure(const std::string& what) {
  fmt::print(stderr, "velkora: {}\n", what);
  return 1;
}

int print_usage(const std::string& why) {
  fmt::print(stderr, "velkora: {}\n{}", why, usage);
  return 2;
}

// The window program sits beside this one; it is given the same command line.
int start_window(int argc, char** argv) {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return print_failure(fmt::format("cannot find where velkora runs from: {}", failed.message()));
  const std::string window = (self.parent_path() / "velkora-window").string();
  std::vector<char*> args{const_cast<char*>(window.c_str())};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(window.c_str(), args.data());
  return print_failure(fmt::format("cannot start the window program {}: {}", window, std::strerror(errno)));
}

}  // namespace

int main(int argc, char** argv) {
  using velk::shell::StartOptions;
  if (auto checked = velk::core::db::check_sqlite_build(); !checked) {
    fmt::print(stderr, "velkora: {}\n", checked.error());
    return 1;
  }
  // Before any thread opens a database: the guard takes over SQLite's mapping calls.
  velk::ignore(velk::core::db::guard_mapped_reads(),
               "without the guard SQLite maps through its own calls, as it does by default");
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto options = velk::shell::read_start_options(arguments);
  if (!options) return print_usage(options.error());

  switch (options->mode) {
    case StartOptions::Mode::help: fmt::print("{}", usage); return 0;
    case StartOptions::Mode::version:
      fmt::print("Velkora {} (SQLite {})\n", velk::core::db::program_version, velk::core::db::sqlite_version_text());
      return 0;
    case StartOptions::Mode::check:
      if (velk::shell::find_page_asset("/index.html") == nullptr) {
        fmt::print(stderr, "velkora: the page is missing from this build\n");
        return 1;
      }
      fmt::print("Velkora {}: SQLite {}, {} page files\n", velk::core::db::program_version,
                 velk::core::db::sqlite_version_text(), velk::shell::page_assets().size());
      return 0;
    case StartOptions::Mode::serve: {
      const std::string id = velk::shell::generate_context().application_id;
      return velk::shell::run_loopback_bridge({options->port, options->arguments,
                                               velk::shell::application_data_folder(id),
                                               velk::shell::velk_database_variable(), options->test_dialogs});
    }
    case StartOptions::Mode::window: return start_window(argc, argv);
  }
  return 0;
}
