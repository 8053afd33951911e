// The SQL pieces of a report run: merged selections, sort terms and one group's condition.
#include "core/report/sql/report_sql.hpp"

#include <gtest/gtest.h>

namespace velk::core::report {
namespace report_sql_test {

TEST(MergeSelections, RenumbersOnlyOutsideQuotes) {
  struct Case {
    Selection first;
    Selection second;
    std::optional<std::string> condition;
    std::size_t params;
  };
  const std::vector<Case> cases{
      {{{std::int64_t{1}}, "a = ?1"},
       {{std::int64_t{2}}, "b = ?1 OR c LIKE '?2'"},
       "(a = ?1) AND (b = ?2 OR c LIKE '?2')",
       2},
      {{}, {{std::int64_t{2}}, "b = ?1"}, "b = ?1", 1},
      {{{std::int64_t{1}, std::int64_t{2}}, "a IN (?1, ?2)"}, {}, "a IN (?1, ?2)", 2},
      {{{std::int64_t{1}}, "a = ?1"},
       {{std::int64_t{2}}, "\"?1\" = ?1 AND 'it''s ?1' <> ?"},
       "(a = ?1) AND (\"?1\" = ?2 AND 'it''s ?1' <> ?)",
       2},
      {{{std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}, "x"},
       {{std::int64_t{4}}, "y = ?12x"},
       "(x) AND (y = ?15x)",
       4},
      {{{std::int64_t{1}}, "x"}, {{}, "y = ?99999999999999999999"}, "(x) AND (y = ?99999999999999999999)", 1},
  };
  for (const Case& c : cases) {
    const Selection merged = merge_selections(c.first, c.second);
    EXPECT_EQ(merged.condition, c.condition);
    EXPECT_EQ(merged.params.size(), c.params);
  }
}

TEST(ReportSqlPieces, OrderTermsAndGroupConditions) {
  TableDef t;
  FieldDef name;
  name.ident = "na\"me";
  name.display_name = "Name";
  name.field_type = field_type::Text{};
  FieldDef amount;
  amount.ident = "amount";
  amount.display_name = "Amount";
  amount.field_type = field_type::Integer{};
  t.fields = {name, amount};
  EXPECT_EQ(order_term("\"t_s\"", t, "na\"me", false), "velk_key(\"t_s\".\"na\"\"me\") ASC");
  EXPECT_EQ(order_term("\"t_s\"", t, "amount", true), "\"t_s\".\"amount\" DESC");
  EXPECT_EQ(order_term("\"t_s\"", t, "gone", false), "\"gone\" ASC");

  auto null_key = group_condition(name, Value::null(), 3);
  ASSERT_TRUE(null_key);
  EXPECT_EQ(null_key->condition, "\"na\"\"me\" IS NULL");
  EXPECT_TRUE(null_key->params.empty());
  auto keyed = group_condition(amount, Value::integer(5), 3);
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->condition, "\"amount\" = ?4");
  EXPECT_EQ(keyed->params, (std::vector<SqlValue>{std::int64_t{5}}));
  EXPECT_FALSE(group_condition(amount, Value::text("five"), 0));
}

}  // namespace report_sql_test
}  // namespace velk::core::report
