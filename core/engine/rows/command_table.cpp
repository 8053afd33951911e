// Each kind's dispatch row, from the catalogue's rows: with the handler table, the files of the engine's
// own that read every row, so that a command added compiles them again and not the files that only ask
// for a row.
#include "core/engine/rows/command_table.hpp"

#include <array>
#include <cstddef>

#include "core/engine/rows/command_rows.hpp"
#include "core/protocol/command_fact_rows.hpp"

namespace velk::core::engine {
namespace {

// What a lane cannot do: a command read aside holds no maintenance, purges nothing, checkpoints nothing,
// publishes nothing, compiles no formula and is read once for an older desk.
constexpr bool fits_a_lane(std::size_t k) {
  const CommandRow& row = command_table[k];
  const CommandFacts& facts = command_fact_rows[k];
  return facts.formula == FormulaUse::none && facts.desk == DeskReading::none && !row.held && !row.daily &&
         !row.checkpoint && row.notice == FrameNotice::none;
}

consteval bool every_lane_reading_fits() {
  for (std::size_t k = 0; k < command_kind_count; ++k) {
    if (command_fact_rows[k].snapshot == SnapshotUse::one && !fits_a_lane(k)) return false;
  }
  return true;
}
static_assert(every_lane_reading_fits(),
              "a row whose snapshot column is one(reader) is read on a read lane: give it formula none, desk none, "
              "a reading rights class and no notice, or write its snapshot column as run or none");

}  // namespace

const CommandRow& command_row(CommandKind kind) { return command_table[static_cast<std::size_t>(kind)]; }

}  // namespace velk::core::engine
