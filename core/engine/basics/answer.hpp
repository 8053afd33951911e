// What a command is answered with: its response, or the error that refuses it. The foot of the
// engine: handlers, turns and the entry name it without reaching the dispatcher.
#pragma once

#include "core/expected.hpp"
#include "core/protocol/response.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

using Answer = velk::Expected<Response, CommandError>;

}  // namespace velk::core::engine
