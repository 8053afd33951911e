// What each kind's row says of its arguments: its facts, the finds it carries and the table whose formulas
// it compiles.
#include "core/protocol/command_finds.hpp"

#include <optional>
#include <variant>

#include "core/protocol/command_args.hpp"
#include "core/protocol/command_fact_rows.hpp"

namespace velk::core::protocol {
namespace {

const Find* given(const std::optional<Find>& find) { return find ? &*find : nullptr; }

// A report covers its own find only when its records are the "only" form.
const Find* own_find(const Report& report) {
  const auto* only = std::get_if<records::Only>(&static_cast<const ReportRecords::variant&>(report.records));
  return only != nullptr ? &only->find : nullptr;
}

}  // namespace

const CommandFacts& command_facts(CommandKind kind) { return command_fact_rows[static_cast<std::size_t>(kind)]; }

CommandFinds finds_of_command(const Command& command) {
  CommandFinds out;
  const FindsCarried carried = command_facts(command.kind()).finds;
  if (carried == FindsCarried::none) return out;
  // The row's column was checked against the argument record when the table was built, so each
  // branch below only meets the records that have the members it reads.
  visit_args(command, [&](const auto& args) {
    if constexpr (requires { args.find.has_value(); }) {
      if (carried == FindsCarried::find) out.add(given(args.find));
    } else if constexpr (requires { args.find.requests; }) {
      if (carried == FindsCarried::saved) out.add(&args.find);
    }
    if constexpr (requires { args.query.find; }) {
      if (carried == FindsCarried::query) out.add(given(args.query.find));
    }
    if constexpr (requires { args.found.has_value(); }) {
      if (carried == FindsCarried::found_and_report) out.add(given(args.found));
    }
    if constexpr (requires { args.report.records; }) {
      if (carried == FindsCarried::report || carried == FindsCarried::found_and_report) {
        out.add(own_find(args.report));
      }
    }
  });
  return out;
}

// The row's formula column was checked against the record: a kind that compiles formulas names its table
// as `table`, the first member table_named reads.
std::optional<std::string> formula_table(const Command& command) {
  if (command_facts(command.kind()).formula != FormulaUse::table) return std::nullopt;
  return table_named(command);
}

std::string table_named(const Command& command) {
  return visit_args(command, [](const auto& args) -> std::string {
    if constexpr (requires { std::string(args.table); }) {
      return std::string(args.table);
    } else if constexpr (requires { args.report.table; }) {
      return args.report.table;
    } else if constexpr (requires { args.query.table; }) {
      return args.query.table;
    } else {
      return {};
    }
  });
}

}  // namespace velk::core::protocol
