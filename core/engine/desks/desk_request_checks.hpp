// The older-desk steps a sharing host runs on a desk's command before the engine does.
#pragma once

#include <functional>
#include <string_view>

#include "core/access/caller.hpp"
#include "core/compat/desk_version.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/state/read_place.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/response.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// Takes the command as decoded and the whole request frame as received; gives the command to run
// (possibly changed) or the error to answer instead. Runs under the engine lock. `note` is told
// of a request whose keys could not be read a second time, which goes on as decoded.
velk::Expected<Command, CommandError> desk_request_checks(Engine& engine, const Caller& caller, DeskVersion version,
                                                          Command command, std::string_view frame_text,
                                                          const std::function<void(std::string_view)>& note);

// The answer as a desk of this version can show it (under the same engine lock), the choices
// a desk before 1.7 reads from a rule filled in as the caller may see them.
void prepare_answer_for_desk(Engine& engine, const Caller& caller, const Command& command, DeskVersion version,
                             Response& answer);

// The error as a desk of this version can show it, for every request of a desk that failed.
void prepare_error_for_desk(ReadPlace place, const Command& command, DeskVersion version, CommandError& error);

}  // namespace velk::core::engine
