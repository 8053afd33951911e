// `velkora --serve`: the back end without a window, its page and named commands served over
// HTTP on 127.0.0.1 only, every call carrying this run's random token.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velk::shell {

struct LoopbackOptions {
  std::uint16_t port = 0;              // 0: any free port
  std::vector<std::string> arguments;  // start arguments, as the window would take them
  std::filesystem::path data_folder;
  std::optional<std::string> velk_database;
  bool test_dialogs = false;  // POST /test/dialog-answers exists (browser tests only)
};

// Runs until SIGINT or SIGTERM; prints "serving http://127.0.0.1:PORT/?token=TOKEN" once it
// listens. Answers the process's exit code.
int run_loopback_bridge(const LoopbackOptions& options);

}  // namespace velk::shell
