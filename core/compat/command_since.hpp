// The version that brought each command, from the catalogue's rows: no host older than it is sent the command.
#pragma once

#include "core/compat/desk_version.hpp"
#include "core/protocol/command_kind.hpp"

namespace velk::core::compat {

DeskVersion command_since(CommandKind kind);

// The latest version any command's row names.
DeskVersion newest_command_since();

}  // namespace velk::core::compat
