// The velkora executable: start-up checks, then the program.
#include <fmt/format.h>

#include <cstdio>
#include <string_view>

#include "core/db/sqlite_build.hpp"
#include "shell/page_assets.hpp"

namespace {

constexpr std::string_view program_version = VELK_VERSION;

int print_usage() {
  fmt::print(stderr, "usage: velkora [--version | --check]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto checked = velk::core::check_sqlite_build(); !checked) {
    fmt::print(stderr, "velkora: {}\n", checked.error());
    return 1;
  }
  const std::string_view arg = argc > 1 ? argv[1] : "";
  if (argc > 2) return print_usage();
  if (arg == "--version") {
    fmt::print("Velkora {} (SQLite {})\n", program_version, velk::core::sqlite_version_text());
    return 0;
  }
  if (arg == "--check") {
    if (velk::shell::find_page_asset("/index.html") == nullptr) {
      fmt::print(stderr, "velkora: the page is missing from this build\n");
      return 1;
    }
    fmt::print("Velkora {}: SQLite {}, {} page files\n", program_version,
               velk::core::sqlite_version_text(), velk::shell::page_assets().size());
    return 0;
  }
  return print_usage();
}
