// The table of the 70 window commands of the command bridge, expanded from their rows with their handlers.
#include "shell/bridge/command_table.hpp"

#include <array>

#include "shell/bridge/window_command_rows.hpp"
#include "shell/commands/handlers.hpp"

namespace velk::shell {
namespace {

constexpr WindowHandler later = nullptr;

#define VELK_WINDOW_ROW(name, runs, area, parameters, handler, desk) \
  WindowCommand{#name, window_rows::runs, Area::area, window_rows::parameters, handler, window_rows::desk},
constexpr std::array commands{VELK_WINDOW_COMMANDS(VELK_WINDOW_ROW)};
#undef VELK_WINDOW_ROW
static_assert(commands.size() == 70);

}  // namespace

std::span<const WindowCommand> command_table() { return commands; }

const WindowCommand* find_command(std::string_view name) {
  for (const WindowCommand& listed : commands) {
    if (listed.name == name) return &listed;
  }
  return nullptr;
}

}  // namespace velk::shell
