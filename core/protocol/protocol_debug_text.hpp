// Debug texts of commands, answers and errors; passwords show as a mark.
#pragma once

#include <string>

#include "core/protocol/command.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::protocol {

// "Command::DropField { table: \"t\", field: \"f\" }", "Command::ListTables".
std::string debug_text(const Command& c);
// "Response::Pong(Pong { token: \"x\" })", "Response::Done".
std::string debug_text(const Response& r);
// "CommandError::NotFound { what: \"t\", said: None }".
std::string debug_text(const CommandError& e);

}  // namespace velk::core::protocol
