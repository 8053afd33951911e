// The first reading of an engine request (`execute`'s `command`) before it goes to a window.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "shell/json_tree.hpp"

namespace velk::shell {

struct EngineRequest {
  std::string name;                        // the request's snake_case name
  std::optional<std::string> export_path;  // the `path` of export_csv
};

// Reads {"command": name, "args": {...}}: a missing or non-text "command", "args" that is not
// an object, or an export_csv without a text path fails with the reader's reason. The
// engine's own reader checks each request's arguments when it runs it.
std::expected<EngineRequest, std::string> read_engine_request(const Json& command);

}  // namespace velk::shell
