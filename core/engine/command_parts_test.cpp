// The parts the sharing host copies out of a desk's command.
#include "core/engine/command_parts.hpp"

#include <gtest/gtest.h>

namespace velk::core::engine {
namespace command_parts_test {

Report sales() {
  Report r;
  r.name = "Sales";
  r.table = "t_orders";
  return r;
}

TEST(CommandParts, FormCommandTable) {
  Form main;
  main.name = "Main";
  const struct {
    const char* what;
    Command command;
    std::optional<std::string> table;
  } cases[] = {
      {"list_forms", Command::make<CommandKind::list_forms>({"t_people"}), "t_people"},
      {"save_form", Command::make<CommandKind::save_form>({"t_orders", main, std::nullopt}), "t_orders"},
      {"delete_form", Command::make<CommandKind::delete_form>({"t_orders", "Main"}), std::nullopt},
      {"ping", Command::make<CommandKind::ping>({"x"}), std::nullopt},
  };
  for (const auto& c : cases) {
    const Command before = c.command;
    EXPECT_EQ(form_command_table(c.command), c.table) << c.what;
    EXPECT_EQ(c.command, before) << c.what;
  }
}

TEST(CommandParts, RunReportNamesOnlyWithAFoundSet) {
  const struct {
    const char* what;
    Command command;
    std::optional<ReportNames> names;
  } cases[] = {
      {"a run with a found set", Command::make<CommandKind::run_report>({sales(), {}, Find{}}),
       ReportNames{"Sales", "t_orders"}},
      {"a run without one", Command::make<CommandKind::run_report>({sales(), {}, std::nullopt}), std::nullopt},
      {"a save", Command::make<CommandKind::save_report>({sales(), std::nullopt, std::nullopt}), std::nullopt},
      {"a listing", Command::make<CommandKind::list_reports>(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(run_report_names(c.command), c.names) << c.what;
}

}  // namespace command_parts_test
}  // namespace velk::core::engine
