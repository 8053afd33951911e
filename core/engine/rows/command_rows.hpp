// Every kind's dispatch row as a table by kind, expanded from the catalogue's rows. Only the files that
// work on every kind include it; the others ask command_row (core/engine/rows/command_table.hpp).
#pragma once

#include <array>
#include <cstddef>

#include "core/engine/rows/command_table.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::engine {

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

}  // namespace velk::core::engine
