// The table of the window commands of the command bridge, expanded from their rows with their handlers.
#include "shell/bridge/window_command_table.hpp"

#include <array>
#include <type_traits>

#include "shell/calls/window_command_rows.hpp"
#include "shell/commands/window_handlers.hpp"

namespace velk::shell {
namespace {

// Runs a handler and writes the record it answers with: the reply then holds text only.
template <class T, auto Handler>
Reply answered(CallContext& call) {
  static_assert(std::is_same_v<decltype(Handler(call)), Answer<T>>, "a handler answers its row's record");
  Answer<T> answer = Handler(call);
  if (!answer) return Reply::reject_text(std::move(answer.error().text));
  return Reply::resolve(*answer);
}

#define VELK_WINDOW_ROW(name, runs, area, parameters, handler, desk, answer) \
  WindowCommand{#name,                                                       \
                window_rows::runs,                                           \
                Area::area,                                                  \
                window_rows::parameters,                                     \
                &answered<window_rows::answer, handler>,                     \
                window_rows::desk},
constexpr std::array commands{VELK_WINDOW_COMMANDS(VELK_WINDOW_ROW)};
#undef VELK_WINDOW_ROW

}  // namespace

std::span<const WindowCommand> command_table() { return commands; }

const WindowCommand* find_command(std::string_view name) {
  for (const WindowCommand& listed : commands) {
    if (listed.name == name) return &listed;
  }
  return nullptr;
}

}  // namespace velk::shell
