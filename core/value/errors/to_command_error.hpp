// The one translation of a core error into the command error the caller receives.
#pragma once

#include "core/value/errors/command_error.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::value {

// Picks the kind, keeps the English text, and gives the failures a person can act on their
// message. Loses no failure; drops only what the kind cannot hold.
CommandError to_command_error(const CoreError& error);

// Sets the message of a not_found, conflict, invalid or denied error (replacing the one it had);
// stale and internal errors are returned unchanged.
CommandError command_error_with_said(CommandError error, Said said);

}  // namespace velk::core::value
