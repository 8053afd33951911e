// Reading a request's Command from JSON text, for the kinds whose argument records this build reads.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/engine/dispatch.hpp"

namespace velk::core {

struct ReadRequest {
  Command command;
  RequestExtras extras;
};

// {"command":name,"args":{...}}; unknown keys are skipped. The message says what was wrong.
std::expected<ReadRequest, std::string> command_from_text(std::string_view text);

}  // namespace velk::core
