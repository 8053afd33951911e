// Reading the program's command line.
#include "shell/start_options.hpp"

#include <charconv>
#include <cstdlib>

namespace velk::shell {

velk::Expected<StartOptions, std::string> read_start_options(const std::vector<std::string>& arguments) {
  StartOptions options;
  bool port_given = false;
  bool test_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (arguments.size() == 1) {
      if (a == "--version") options.mode = StartOptions::Mode::version;
      if (a == "--check") options.mode = StartOptions::Mode::check;
      if (a == "--help") options.mode = StartOptions::Mode::help;
      if (options.mode != StartOptions::Mode::window) return options;
    }
    if (a == "--serve") {
      options.mode = StartOptions::Mode::serve;
    } else if (a == "--test-dialogs") {
      options.test_dialogs = true;
      test_given = true;
    } else if (a == "--port") {
      if (i + 1 >= arguments.size()) return std::unexpected(std::string("--port needs a number"));
      const std::string& n = arguments[++i];
      unsigned value = 0;
      const auto r = std::from_chars(n.data(), n.data() + n.size(), value);
      if (r.ec != std::errc{} || r.ptr != n.data() + n.size() || value > 65535) {
        return std::unexpected("--port needs a number from 0 to 65535, not " + n);
      }
      options.port = static_cast<std::uint16_t>(value);
      port_given = true;
    } else {
      options.arguments.push_back(a);
    }
  }
  if (port_given && options.mode != StartOptions::Mode::serve)
    return std::unexpected(std::string("--port goes with --serve"));
  if (test_given && options.mode != StartOptions::Mode::serve)
    return std::unexpected(std::string("--test-dialogs goes with --serve"));
  return options;
}

std::optional<std::string> velk_database_variable() {
  const char* value = std::getenv("VELK_DATABASE");
  // A path, byte for byte: the name of a file another program made need not be UTF-8.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace velk::shell
