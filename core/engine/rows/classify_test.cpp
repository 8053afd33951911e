// The table a command's rights class names: the `table` argument, or the design's for reports and queries.
#include "core/engine/rows/command_gates.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"

#include <gtest/gtest.h>

namespace velk::core::engine {
namespace classify_test {

namespace K = kinds;

Report report_on(std::string table) {
  Report r;
  r.name = "R";
  r.table = std::move(table);
  return r;
}

TEST(ClassifyCommand, ReportsAndQueriesAreGatedOnTheirDesignsTable) {
  struct Case {
    Command command;
    ClassKind kind;
    std::string table;
  };
  const Query q{"t_orders", {}, {}, std::nullopt, {}};
  const Case cases[] = {
      {Command::make<K::run_report>({report_on("t_people"), {}, {}}), ClassKind::ReadTable, "t_people"},
      {Command::make<K::save_report>({report_on("t_people"), {}, {}}), ClassKind::ChangeTable, "t_people"},
      {Command::make<K::run_query>({q}), ClassKind::ReadTable, "t_orders"},
      {Command::make<K::save_query>({"Q", q, {}}), ClassKind::ChangeTable, "t_orders"},
      {Command::make<K::related_rows>({"Orders", "t_people", 1, {}, 0, 50}), ClassKind::ReadTable, "t_people"},
      {Command::make<K::save_form>({"t_people", {}, {}}), ClassKind::ChangeTable, "t_people"},
      {Command::make<K::list_finds>({"t_people"}), ClassKind::ReadTable, "t_people"},
      {Command::make<K::delete_report>({"R"}), ClassKind::Open, ""},
  };
  for (const Case& c : cases) {
    const CommandClass cls = classify_command(c.command);
    EXPECT_EQ(cls.kind, c.kind) << c.command.name();
    EXPECT_EQ(cls.table, c.table) << c.command.name();
  }
}

}  // namespace classify_test
}  // namespace velk::core::engine
