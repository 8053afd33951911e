// The facts of each command that the protocol and the engine read, expanded from the catalogue's rows:
// whether a desk's request is read a second time, the formula table, one snapshot, the finds it carries.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "core/protocol/command.hpp"
#include "core/protocol/command_catalogue.hpp"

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

namespace facts_detail {
// A fact a row states must fit its argument record: a formula table is the record's `table`, a find
// the member the column names.
template <class A>
consteval CommandFacts checked(DeskReading desk, FormulaUse formula, SnapshotUse snapshot, FindsCarried finds) {
  if (formula == FormulaUse::table && !requires(const A& a) { std::string(a.table); }) throw "no table member";
  if (finds == FindsCarried::find && !requires(const A& a) { a.find.has_value(); }) throw "no optional find";
  if (finds == FindsCarried::saved && !requires(const A& a) { a.find.requests; }) throw "no find";
  if (finds == FindsCarried::query && !requires(const A& a) { a.query.find; }) throw "no query";
  if (finds == FindsCarried::report && !requires(const A& a) { a.report.records; }) throw "no report";
  if (finds == FindsCarried::found_and_report && !requires(const A& a) {
        a.found;
        a.report.records;
      })
    throw "no found set and report";
  return {desk, formula, snapshot, finds};
}
// The snapshot column's use; the reader that one(reader) names is the engine's (core/engine/read_aside.cpp).
#define VELK_SNAPSHOT_USE_none SnapshotUse::none
#define VELK_SNAPSHOT_USE_run SnapshotUse::run
#define VELK_SNAPSHOT_USE_one(reader) SnapshotUse::one
#define VELK_FACTS(name, number, variant, args, answer, rights, notice, since, desk, formula, snapshot, finds, page, \
                   handler)                                                                                          \
  {kinds::name,                                                                                                      \
   checked<args>(DeskReading::desk, FormulaUse::formula, VELK_SNAPSHOT_USE_##snapshot, FindsCarried::finds)},
inline constexpr std::array<CommandFacts, command_kind_count> rows =
    in_kind_order<CommandFacts>({VELK_COMMAND_CATALOGUE(VELK_FACTS)});
#undef VELK_FACTS
#undef VELK_SNAPSHOT_USE_none
#undef VELK_SNAPSHOT_USE_run
#undef VELK_SNAPSHOT_USE_one
}  // namespace facts_detail

constexpr const CommandFacts& command_facts(CommandKind kind) {
  return facts_detail::rows[static_cast<std::size_t>(kind)];
}

// The table whose formulas the command compiles, for the commands whose row says they do.
std::optional<std::string> formula_table(const Command& command);

}  // namespace velk::core::protocol
