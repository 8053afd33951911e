// The per-command table that drives dispatch, expanded from the rows of the command catalogue: rights
// class, maintenance hold, daily purge, checkpoint, the answer kind and the notice the frame
// publishes after success.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/engine/command_rights.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::engine {

struct CommandRow {
  CommandKind kind;
  ClassKind cls;
  bool held;
  bool daily;
  bool checkpoint;
  FrameNotice notice;
  ResponseKind answer;  // what a success answers with
};

namespace command_table_detail {
constexpr CommandRow row(CommandKind kind, Rights r, FrameNotice notice, ResponseKind answer) {
  return {kind, r.cls, r.held, r.daily, r.checkpoint, notice, answer};
}
#define VELK_ROW(name, number, variant, args, answer, rights_class, notice, ...) \
  {kinds::name, row(kinds::name, rights::rights_class, FrameNotice::notice, ResponseKind::answer)},

inline constexpr std::array<CommandRow, command_kind_count> rows =
    in_kind_order<CommandRow>({VELK_COMMAND_CATALOGUE(VELK_ROW)});
#undef VELK_ROW

constexpr std::size_t count_if(auto pick) {
  std::size_t n = 0;
  for (const CommandRow& r : rows) n += pick(r) ? 1 : 0;
  return n;
}
}  // namespace command_table_detail

inline constexpr const std::array<CommandRow, command_kind_count>& command_table = command_table_detail::rows;

constexpr const CommandRow& command_row(CommandKind kind) { return command_table[static_cast<std::size_t>(kind)]; }

}  // namespace velk::core::engine
