// The SQL expressions of report and crosstab queries.
#include "core/report/sql/crosstab_sql.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::report {
namespace crosstab_sql_test {

using Texts = std::vector<std::string>;

FieldDef field(std::string ident, FieldType type) {
  FieldDef f;
  f.ident = std::move(ident);
  f.field_type = type;
  return f;
}

TEST(OrderByPositions, TextSortsByCollationThenPlainValue) {
  const std::vector<FieldDef> fields{field("a", field_type::Text{}), field("b", field_type::Number{}),
                                     field("c", field_type::Memo{})};
  EXPECT_EQ(order_by_positions(fields, 2),
            (Texts{"3 COLLATE velk_text ASC, 3 ASC", "4 ASC, 4 ASC", "5 COLLATE velk_text ASC, 5 ASC"}));
  EXPECT_TRUE(order_by_positions({}, 0).empty());
}

TEST(SummarySql, EachKindAndTextCollation) {
  struct Case {
    Summary summary;
    FieldType type;
    std::string_view sql;
  };
  const Case cases[] = {
      {Summary::count, field_type::Text{}, "count(t0.\"x\")"},
      {Summary::sum, field_type::Integer{}, "coalesce(sum(t0.\"x\"), 0)"},
      {Summary::average, field_type::Number{}, "avg(t0.\"x\")"},
      {Summary::least, field_type::Text{}, "min(t0.\"x\" COLLATE velk_text)"},
      {Summary::greatest, field_type::Memo{}, "max(t0.\"x\" COLLATE velk_text)"},
      {Summary::greatest, field_type::Date{}, "max(t0.\"x\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(summary_sql(c.summary, "t0.\"x\"", c.type), c.sql);
}

TEST(CrosstabKeySql, BlankTextsGroupWithNulls) {
  const std::vector<FieldDef> down{field("region", field_type::Text{})};
  const std::vector<FieldDef> across{field("y\"r", field_type::Integer{})};
  const Texts keys = crosstab_key_sql(down, across, "t0");
  EXPECT_EQ(keys, (Texts{R"(NULLIF(t0."region", ''))", R"(NULLIF(t0."y""r", ''))"}));

  // The expression really puts blank texts in the group of the nulls.
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(db->exec("CREATE TABLE t (region TEXT); INSERT INTO t VALUES (''), (NULL), (''), ('N')").has_value());
  auto groups = db->first_int64("SELECT count(*) FROM (SELECT 1 FROM t AS t0 GROUP BY " + keys[0] + ")");
  ASSERT_TRUE(groups.has_value());
  EXPECT_EQ(*groups, 2);
}

TEST(CrosstabFigureSql, SummaryOverTheFiguresField) {
  const std::vector<Total> figures{{"qty", Summary::sum, {}, {}}, {"name", Summary::least, {}, {}}};
  const std::vector<FieldDef> fields{field("qty", field_type::Integer{}), field("name", field_type::Text{})};
  EXPECT_EQ(crosstab_figure_sql(figures, fields, "t0"),
            (Texts{R"(coalesce(sum(t0."qty"), 0))", R"(min(t0."name" COLLATE velk_text))"}));
}

TEST(RangeSql, MaxThenMinPerField) {
  const std::vector<FieldDef> fields{field("a", field_type::Integer{}), field("b", field_type::Number{})};
  const std::vector<std::size_t> positions{0, 1};
  EXPECT_EQ(range_sql(positions, fields, "t0"),
            (Texts{R"(max(t0."a"))", R"(min(t0."a"))", R"(max(t0."b"))", R"(min(t0."b"))"}));
}

TEST(ReportColumnSql, RelatedColumnsUseTheirQuotedAlias) {
  const std::vector<ReportColumn> columns{{"Orders", "total", {}, 1}, {{}, "name", {}, 1}};
  const std::map<std::string, std::string, std::less<>> aliases{{"Orders", "t1"}};
  EXPECT_EQ(report_column_sql(columns, "t0", aliases), (Texts{R"("t1"."total")", R"(t0."name")"}));
}

TEST(QualifiedColumnsAndEqualPairs, PairsStopAtTheShorterList) {
  const Texts names{"a", "b\""};
  EXPECT_EQ(qualified_columns(names, "t2"), (Texts{R"(t2."a")", R"(t2."b""")"}));
  const Texts left{"l1", "l2"};
  const Texts right{"r1", "r2", "r3"};
  EXPECT_EQ(equal_pairs(left, right), (Texts{"l1 = r1", "l2 = r2"}));
}

}  // namespace crosstab_sql_test
}  // namespace velk::core::report
