// The table of the window commands a page may call, expanded from their rows with their handlers.
#pragma once

#include <span>
#include <string_view>

#include "shell/calls/window_command.hpp"

namespace velk::shell {

// Every window command, in the order of their areas.
std::span<const WindowCommand> command_table();

// Exact, case-sensitive lookup; nothing for a name the table lacks.
const WindowCommand* find_command(std::string_view name);

}  // namespace velk::shell
