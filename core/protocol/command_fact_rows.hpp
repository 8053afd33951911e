// Every kind's facts as a table by kind, expanded from the catalogue's rows and checked against each
// argument record as they are built. Only the files that work on every kind include it; the others ask
// command_facts (core/protocol/command_facts.hpp).
#pragma once

#include <array>
#include <string>

#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_facts.hpp"

namespace velk::core::protocol {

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
// The snapshot column's use; the reader that one(reader) names is the engine's (core/engine/aside/read_aside.cpp).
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

inline constexpr const std::array<CommandFacts, command_kind_count>& command_fact_rows = facts_detail::rows;

}  // namespace velk::core::protocol
