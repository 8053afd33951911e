// What the command line asks of this start: a check, the loopback bridge or the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.hpp"

namespace velk::shell {

struct StartOptions {
  enum class Mode { window, serve, version, check, help } mode = Mode::window;
  std::uint16_t port = 0;
  // The browser tests' start: the bridge also takes queued answers to its file dialogs, and keeps
  // off the network (no announcing, no browsing). Never given by an ordinary start, since whoever
  // holds the token could then choose any file.
  bool test_dialogs = false;
  std::vector<std::string> arguments;  // what start-up reads (database paths, links, options)
};

// Reads the arguments after the program's name. "--version", "--check" and "--help" stand alone;
// "--serve" may be followed by "--port N" (0 to 65535) and "--test-dialogs". Every other argument is kept for
// start-up in its order.
velk::Expected<StartOptions, std::string> read_start_options(const std::vector<std::string>& arguments);

// VELK_DATABASE when it is set and valid UTF-8.
std::optional<std::string> velk_database_variable();

}  // namespace velk::shell
