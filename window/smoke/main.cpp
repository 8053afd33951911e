// The window's smoke checks, one program: the first argument names the check (window, keys, print or
// regional) and the rest are that check's own.
// Usage: velkora_window_smoke <check> [arguments...]
#include <fmt/format.h>

#include <string_view>
#include <vector>

#include "window/smoke/smoke_checks.hpp"

namespace {

struct Check {
  std::string_view name;
  int (*run)(int, char**);
};

constexpr Check checks[] = {
    {"window", velk::window_smoke::window_smoke},
    {"keys", velk::window_smoke::keys_smoke},
    {"print", velk::window_smoke::print_smoke},
    {"regional", velk::window_smoke::regional_smoke},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const Check& check : checks) {
      if (check.name != argv[1]) continue;
      // The check sees the program's own name and then its arguments, as it would alone.
      std::vector<char*> rest{argv[0]};
      for (int i = 2; i <= argc; ++i) rest.push_back(argv[i]);
      return check.run(argc - 1, rest.data());
    }
  }
  fmt::print(stderr, "usage: velkora_window_smoke window|keys|print|regional [arguments...]\n");
  return 2;
}
