// The facts of each command that the protocol and the engine read, expanded from the catalogue's rows:
// whether a desk's request is read a second time, the formula table, one snapshot, the finds it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/protocol/command.hpp"
#include "core/protocol/command_kind.hpp"

namespace velk::core::protocol {

// Whether the host reads a desk's request a second time, as a shape, for its older-desk checks.
enum class DeskReading : std::uint8_t {
  none,
  again,
  again_if_visible,  // only when the caller may read the command's table, so a desk learns nothing of one it may not
};

// Whether the command compiles a formula over its arguments' `table`.
enum class FormulaUse : std::uint8_t { none, table };

// Whether the command reads records and nothing else, so one read transaction holds it whole; a run
// may read a whole table, and on a large one reads at that transaction's state beside the engine's lock.
enum class SnapshotUse : std::uint8_t { none, one, run };

// The finds a command's arguments carry.
enum class FindsCarried : std::uint8_t { none, find, saved, query, report, found_and_report };

struct CommandFacts {
  DeskReading desk;
  FormulaUse formula;
  SnapshotUse snapshot;
  FindsCarried finds;
};

// The facts of a kind, from its row (core/protocol/command_fact_rows.hpp holds them all, for the files that
// check every kind at compile time).
const CommandFacts& command_facts(CommandKind kind);

// The table whose formulas the command compiles, for the commands whose row says they do.
std::optional<std::string> formula_table(const Command& command);

// The table the command's arguments name: their `table`, or, for the report and query kinds, the one
// the design sent with them names; empty for a kind that names none.
std::string table_named(const Command& command);

}  // namespace velk::core::protocol
