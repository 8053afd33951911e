// The oldest host version that can carry out a command as it stands, and the desk's refusal of
// a command its host is too old for.
#pragma once

#include "core/expected.hpp"

#include "core/compat/desk_version.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::compat {

// Reads the command alone and never fails; a command no test asks more of needs 1.4.1.
DeskVersion minimum_host_version(const Command& command);

// A run_report with `found` for a host older than 1.7.0, which knows no `found`: a report on the
// found set becomes a report on that find; `found` is dropped either way.
void rewrite_for_older_host(Command& command, DeskVersion host);

// The desk's own refusal: invalid, "net.olderHost".
CommandError older_host_error();

// Settles what to send: the command as rewritten, or the refusal when the host cannot carry it out.
velk::Expected<Command, CommandError> command_for_host(Command command, DeskVersion host);

}  // namespace velk::core::compat
