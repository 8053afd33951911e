// Crosstab runs through the engine on a real file: cells, subtotals and totals against plain SQL
// over the same file, last columns, averages per column, the overflow retry, the caller's row
// filter and the size refusals; and the cells summed up from the finest groups against one
// grouped query per pair of key depths, text for text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/report/crosstab/crosstab_run.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/errors/error_said.hpp"

namespace velk::core::engine {
namespace crosstab_run_test {

namespace t = velk::core::testing;

// Reads Sales without the West.
const Caller clerk{"Cleo Clerk", 16, false, false};

// Regions North, South, West, a blank text and nothing; quarters Q1 to Q4 and nothing; four
// records of North in Q1 whose Big figures add up past 64 bits.
constexpr const char* sales_setup =
    "CREATE TABLE t_sales (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "region TEXT, city TEXT, month INTEGER, q TEXT, amount INTEGER, price INTEGER, big INTEGER, code INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_sales', 'Sales');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_sales', 'region', 'Region', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_sales', 'city', 'City', 'text', '{\"kind\":\"text\"}', 2),"
    " ('t_sales', 'month', 'Month', 'integer', '{\"kind\":\"integer\"}', 3),"
    " ('t_sales', 'q', 'Quarter', 'text', '{\"kind\":\"text\"}', 4),"
    " ('t_sales', 'amount', 'Amount', 'integer', '{\"kind\":\"integer\"}', 5),"
    " ('t_sales', 'price', 'Price', 'decimal', '{\"kind\":\"decimal\",\"scale\":2}', 6),"
    " ('t_sales', 'big', 'Big', 'integer', '{\"kind\":\"integer\"}', 7),"
    " ('t_sales', 'code', 'Code', 'integer', '{\"kind\":\"integer\"}', 8);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 240)"
    " INSERT INTO t_sales (region, city, month, q, amount, price, big, code)"
    " SELECT CASE i % 5 WHEN 0 THEN 'North' WHEN 1 THEN 'South' WHEN 2 THEN 'West' WHEN 3 THEN '' END,"
    " CASE WHEN i % 5 IN (0, 1) THEN CASE i % 3 WHEN 0 THEN 'Leeds' ELSE 'York' END ELSE 'Bath' END,"
    " 1 + i % 12, CASE WHEN i % 7 = 0 THEN NULL ELSE 'Q' || (1 + i % 4) END, i * 7 % 101, i * 37 % 1000,"
    " CASE WHEN i % 60 = 0 THEN 4611686018427387904 ELSE i END, i % 41 FROM n;"
    "INSERT INTO _sys_roles (id, name, is_admin) VALUES (7, 'No West', 0);"
    "INSERT INTO _sys_permissions (role_id, table_ident, can_read, row_filter) VALUES"
    " (7, 't_sales', 1, 'region <> ''West''');"
    "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (16, 'cleo', 'Cleo Clerk', 1);"
    "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (16, 7);";

Total total(std::string field, Summary s) { return Total{std::move(field), s, std::nullopt, std::nullopt}; }

layout::Crosstab crosstab(std::string down, std::string across, Total cell) {
  layout::Crosstab x;
  x.down = std::move(down);
  x.across = std::move(across);
  x.cell = std::move(cell);
  return x;
}

Report report_of(layout::Crosstab x) {
  Report r;
  r.name = "Cross";
  r.table = "t_sales";
  r.every_record = true;
  r.layout = std::move(x);
  return r;
}

// The condition of one key part of a level, blank texts counting as nothing.
std::string is(std::string_view column, const Value& v) {
  if (v.is_null()) return fmt::format("NULLIF({}, '') IS NULL", column);
  if (v.kind() == ValueKind::integer) return fmt::format("{} = {}", column, v.as_integer());
  return fmt::format("{} = '{}'", column, v.as_text());
}

struct CrosstabRuns : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(sales_setup));
  }
  Answer ran(const Report& r, std::vector<Value> answers = {}, const Caller& who = t::full_caller) {
    return run(who, Command::make<kinds::run_report>({r, std::move(answers), std::nullopt}));
  }
  CrosstabRun ok(const Report& r, std::vector<Value> answers = {}, const Caller& who = t::full_caller) {
    auto a = ran(r, std::move(answers), who);
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    if (!a) return {};
    const RunReport& run = t::data_of<ResponseKind::ran>(*a);
    EXPECT_TRUE(run.crosstab.has_value());
    last_rows = run.total_rows;
    last_fields = run.column_fields;
    return run.crosstab.value_or(CrosstabRun{});
  }
  // A sum over the records where every condition holds, or null when none does.
  Value plain_sum(std::string_view field, const std::vector<std::string>& conditions) {
    std::string where = "1";
    for (const std::string& c : conditions) where += " AND " + c;
    const std::string from = fmt::format(" FROM t_sales WHERE {}", where);
    if (db().first_int64("SELECT count(*)" + from)->value_or(0) == 0) return Value::null();
    return Value::integer(db().first_int64(fmt::format("SELECT sum({})", field) + from)->value_or(-1));
  }
  std::string plain_text(const std::string& sql) { return db().first_text(sql)->value_or("(none)"); }
  std::uint64_t last_rows = 0;
  std::vector<FieldDef> last_fields;
};

TEST_F(CrosstabRuns, CellsAndTotalsMatchPlainSql) {
  const CrosstabRun x = ok(report_of(crosstab("region", "month", total("amount", Summary::sum))));
  EXPECT_EQ(last_rows, 240U);
  // A blank region and no region are one key, placed first.
  ASSERT_EQ(x.down.size(), 4U);
  EXPECT_EQ(x.down[0].key, Value::null());
  EXPECT_EQ(x.down[1].key, Value::text("North"));
  EXPECT_EQ(x.down[3].key, Value::text("West"));
  ASSERT_EQ(x.across.size(), 12U);
  EXPECT_EQ(x.across[0], Value::integer(1));
  for (const CrosstabDown& line : x.down) {
    for (std::size_t c = 0; c < x.across.size(); ++c) {
      EXPECT_EQ(line.cells[c], plain_sum("amount", {is("region", line.key), is("month", x.across[c])}));
    }
    EXPECT_EQ(line.total, plain_sum("amount", {is("region", line.key)}));
    EXPECT_TRUE(line.averages.empty());
  }
  for (std::size_t c = 0; c < x.across.size(); ++c) {
    EXPECT_EQ(x.column_totals[c], plain_sum("amount", {is("month", x.across[c])}));
  }
  EXPECT_EQ(x.grand_total, plain_sum("amount", {}));
  EXPECT_FALSE(x.levels.has_value());
  EXPECT_TRUE(x.more.empty());
  EXPECT_EQ(x.all_columns, 0U);
  ASSERT_EQ(last_fields.size(), 3U);
  EXPECT_EQ(last_fields[0].ident, "region");
  EXPECT_EQ(last_fields[2].ident, "amount");
}

TEST_F(CrosstabRuns, TwoLevelsDownWithSubtotals) {
  layout::Crosstab x = crosstab("region", "q", total("amount", Summary::sum));
  x.down_inner = {"city"};
  const CrosstabRun with = ok(report_of(x));
  ASSERT_TRUE(with.levels.has_value());
  std::vector<std::vector<Value>> keys;
  for (const CrosstabLine& line : with.levels->down) keys.push_back(line.keys);
  const Value none = Value::null();
  const auto txt = [](const char* s) { return Value::text(s); };
  EXPECT_EQ(keys, (std::vector<std::vector<Value>>{{none, txt("Bath")},
                                                   {none},
                                                   {txt("North"), txt("Leeds")},
                                                   {txt("North"), txt("York")},
                                                   {txt("North")},
                                                   {txt("South"), txt("Leeds")},
                                                   {txt("South"), txt("York")},
                                                   {txt("South")},
                                                   {txt("West"), txt("Bath")},
                                                   {txt("West")}}));
  for (const CrosstabLine& line : with.levels->down) {
    std::vector<std::string> where{is("region", line.keys[0])};
    if (line.keys.size() > 1) where.push_back(is("city", line.keys[1]));
    EXPECT_EQ(line.total, plain_sum("amount", where));
  }
  // Only the full lines are listed down, labelled by their parts.
  ASSERT_EQ(with.down.size(), 6U);
  EXPECT_EQ(with.down[0].key, Value::text("\xE2\x80\x94 \xC2\xB7 Bath"));
  EXPECT_EQ(with.down[1].key, Value::text("North \xC2\xB7 Leeds"));
  EXPECT_EQ(last_fields[0].display_name, "Region \xC2\xB7 City");
  EXPECT_EQ(last_fields[0].field_type, FieldType{field_type::Text{}});

  x.subtotals = false;
  const CrosstabRun without = ok(report_of(x));
  ASSERT_TRUE(without.levels.has_value());
  EXPECT_EQ(without.levels->down.size(), 6U);
}

TEST_F(CrosstabRuns, FurtherTotalsAndTheLastColumns) {
  layout::Crosstab x = crosstab("region", "month", total("amount", Summary::sum));
  x.more = {total("amount", Summary::count), total("price", Summary::greatest)};
  x.last_columns = 3;
  const CrosstabRun run = ok(report_of(x));
  EXPECT_EQ(run.across, (std::vector<Value>{Value::integer(10), Value::integer(11), Value::integer(12)}));
  EXPECT_EQ(run.all_columns, 12U);
  ASSERT_EQ(run.more.size(), 2U);
  EXPECT_EQ(run.more[0].summary, Summary::count);
  EXPECT_EQ(run.more[1].field.ident, "price");
  const std::string north = "region = 'North'";
  EXPECT_EQ(run.more[0].cells[1][2], plain_sum("1", {north, "month = 12"}));
  EXPECT_EQ(run.more[0].totals[1], plain_sum("1", {north}));
  EXPECT_EQ(run.more[0].grand_total, Value::integer(240));
  EXPECT_EQ(run.more[1].cells[1][0],
            Value::decimal(plain_text("SELECT printf('%.2f', max(price) / 100.0) FROM t_sales WHERE " + north +
                                      " AND month = 10")));
  EXPECT_EQ(run.column_totals[0], plain_sum("amount", {"month = 10"}));
}

TEST_F(CrosstabRuns, AveragesPerColumnLeaveOutRecordsWithNothingAcross) {
  layout::Crosstab x = crosstab("region", "q", total("amount", Summary::sum));
  x.more = {total("price", Summary::average)};
  x.row_totals = TotalKind::both;
  const CrosstabRun run = ok(report_of(x));
  EXPECT_TRUE(run.average_blank_left_out);
  EXPECT_EQ(run.average_columns, 4U);
  EXPECT_EQ(run.all_columns, 5U);
  EXPECT_EQ(run.across.front(), Value::null());
  for (const CrosstabDown& line : run.down) {
    ASSERT_EQ(line.averages.size(), 2U);
    const std::string region = is("region", line.key);
    EXPECT_EQ(line.averages[0],
              Value::decimal(plain_text(
                  "SELECT printf('%.2f', sum(amount) / 4.0) FROM t_sales WHERE q IS NOT NULL AND " + region)));
    // The mean of each quarter's exact average.
    EXPECT_EQ(
        line.averages[1],
        Value::decimal(plain_text("SELECT printf('%.2f', avg(a)) FROM (SELECT sum(price) / 100.0 / count(price) AS "
                                  "a FROM t_sales WHERE q IS NOT NULL AND " +
                                  region + " GROUP BY q)")));
  }
  ASSERT_EQ(run.averages.size(), 2U);
  EXPECT_EQ(run.averages[0],
            Value::decimal(plain_text("SELECT printf('%.2f', sum(amount) / 4.0) FROM t_sales WHERE q IS NOT NULL")));
}

TEST_F(CrosstabRuns, NoRecordsRunNoGroupedQuery) {
  Report r = report_of([] {
    layout::Crosstab x = crosstab("region", "month", total("amount", Summary::sum));
    x.more = {total("amount", Summary::average)};
    return x;
  }());
  r.parameters = {Parameter{"Which region?", "region", Asks::is}};
  const CrosstabRun x = ok(r, {Value::text("Nowhere")});
  EXPECT_EQ(last_rows, 0U);
  EXPECT_TRUE(x.across.empty());
  EXPECT_TRUE(x.down.empty());
  EXPECT_TRUE(x.column_totals.empty());
  EXPECT_EQ(x.grand_total, Value::integer(0));
  ASSERT_EQ(x.more.size(), 1U);
  EXPECT_TRUE(x.more[0].cells.empty());
  EXPECT_TRUE(x.more[0].grand_total.is_null());
}

TEST_F(CrosstabRuns, ExactAveragesThatOverflowAreWorkedOutAgainInFloatingPoint) {
  layout::Crosstab x = crosstab("region", "q", total("big", Summary::average));
  x.row_totals = TotalKind::average;
  const CrosstabRun run = ok(report_of(x));
  ASSERT_FALSE(run.down.empty());
  EXPECT_EQ(run.down[0].averages[0].kind(), ValueKind::number);
  // A sum that overflows has nothing to withdraw: it is refused, saying what to total instead.
  const Answer sum = ran(report_of(crosstab("region", "q", total("big", Summary::sum))));
  ASSERT_FALSE(sum);
  ASSERT_NE(error_said(sum.error()), nullptr);
  EXPECT_EQ(error_said(sum.error())->key, "design.sumTooLarge");
}

TEST_F(CrosstabRuns, TheCallersRowFilterNarrowsTheCells) {
  const CrosstabRun x = ok(report_of(crosstab("region", "month", total("amount", Summary::sum))), {}, clerk);
  for (const CrosstabDown& line : x.down) EXPECT_NE(line.key, Value::text("West"));
  EXPECT_EQ(x.grand_total, plain_sum("amount", {"region <> 'West'"}));
}

TEST_F(CrosstabRuns, SizeRefusalsComeBeforeAnyCell) {
  const Answer wide = ran(report_of(crosstab("region", "code", total("amount", Summary::sum))));
  EXPECT_EQ(t::said_key(wide), "design.crosstabTooWideOne");
  ASSERT_FALSE(wide);
  EXPECT_EQ(error_said(wide.error())->params, (std::map<std::string, std::string>{{"count", "41"}, {"most", "40"}}));
  EXPECT_EQ(
      command_error_text(wide.error()),
      "invalid request: Across the top, this crosstab would have 41 columns. A crosstab can have at most 40. Choose a field with "
      "fewer values, or choose fewer records.");
  // Two levels across: 4 regions (a blank one among them) by 12 months, and 4 subtotal keys.
  layout::Crosstab two = crosstab("q", "region", total("amount", Summary::sum));
  two.across_inner = {"month"};
  EXPECT_EQ(t::said_key(ran(report_of(two))), "design.crosstabTooWide");
  two.subtotals = false;
  EXPECT_EQ(t::said_key(ran(report_of(two))), "design.crosstabTooWideNoSubtotals");
}

// With two levels down 10,001 rows are refused; one level has no limit of its own (the limits
// pass 600,000 keys; here a count past the two-level limit keeps the test quick).
TEST_F(CrosstabRuns, OneLevelDownHasNoRowLimit) {
  ASSERT_TRUE(db().exec(
      "CREATE TABLE t_many (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
      "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, k INTEGER, side TEXT);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_many', 'Many');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_many', 'k', 'K', 'integer', '{\"kind\":\"integer\"}', 1),"
      " ('t_many', 'side', 'Side', 'text', '{\"kind\":\"text\"}', 2);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)"
      " INSERT INTO t_many (k, side) SELECT i, 'only' FROM n;"));
  Report r = report_of(crosstab("k", "side", total("k", Summary::count)));
  r.table = "t_many";
  const CrosstabRun x = ok(r);
  ASSERT_EQ(x.down.size(), 12000U);
  EXPECT_EQ(x.down.back().key, Value::integer(12000));
  EXPECT_EQ(x.down.back().cells, (std::vector<Value>{Value::integer(1)}));
  EXPECT_EQ(x.grand_total, Value::integer(12000));
}

// Summing the coarser levels up from the finest groups gives the very text that one grouped query
// per pair of depths gives, in every shape: where it can't be exact (floating point, text least,
// sums past 64 bits) the grouped queries answer, failures included.
TEST_F(CrosstabRuns, SummedUpCellsAreTheGroupedQueriesCells) {
  struct Case {
    const char* name;
    layout::Crosstab layout;
  };
  std::vector<Case> cases;
  const auto add = [&cases](const char* name, layout::Crosstab x) { cases.push_back({name, std::move(x)}); };
  add("one level each way", crosstab("region", "month", total("amount", Summary::sum)));
  {
    layout::Crosstab x = crosstab("region", "q", total("amount", Summary::sum));
    x.down_inner = {"city"};
    add("two down with subtotals", x);
    x.subtotals = false;
    add("two down without subtotals", x);
  }
  {
    layout::Crosstab x = crosstab("region", "q", total("price", Summary::average));
    x.down_inner = {"month"};
    x.across_inner = {"city"};
    x.subtotals = true;
    x.more = {total("amount", Summary::count), total("price", Summary::greatest), total("month", Summary::least),
              total("amount", Summary::sum)};
    x.row_totals = TotalKind::both;
    add("two each way, every summary, averages", x);
    x.row_totals = TotalKind::average;
    x.subtotals = false;
    add("two each way, averages alone", x);
  }
  {
    layout::Crosstab x = crosstab("region", "month", total("amount", Summary::sum));
    x.more = {total("amount", Summary::count), total("price", Summary::greatest)};
    x.last_columns = 3;
    add("the last columns", x);
  }
  {
    layout::Crosstab x = crosstab("q", "region", total("city", Summary::greatest));
    x.more = {total("city", Summary::least)};
    add("least and greatest of text", x);
  }
  {
    layout::Crosstab x = crosstab("region", "q", total("big", Summary::average));
    x.row_totals = TotalKind::average;
    add("exact averages past 64 bits", x);
    add("a sum past 64 bits", crosstab("region", "q", total("big", Summary::sum)));
    layout::Crosstab inner = crosstab("region", "q", total("amount", Summary::average));
    inner.down_inner = {"city"};
    inner.more = {total("big", Summary::count)};
    inner.row_totals = TotalKind::both;
    add("counts of big figures", inner);
  }
  {
    // Keys whose text order is not their byte order: case, accents, a leading space, digits.
    ASSERT_TRUE(db().exec(
        "UPDATE t_sales SET city = CASE _id % 7 WHEN 0 THEN 'éclair' WHEN 1 THEN 'Eclair' WHEN 2 THEN 'eclair' "
        "WHEN 3 THEN 'Zed' WHEN 4 THEN ' York' WHEN 5 THEN '10 Downs' ELSE '9 Elms' END WHERE _id % 3 = 0"));
    layout::Crosstab x = crosstab("city", "region", total("city", Summary::count));
    x.down_inner = {"month"};
    x.more = {total("amount", Summary::sum)};
    add("keys in the text order", x);
    add("text keys across", crosstab("month", "city", total("amount", Summary::count)));
  }
  ASSERT_TRUE(db().exec("UPDATE t_sales SET code = 2.5 WHERE _id = 7"));
  add("a floating-point figure", crosstab("region", "q", total("code", Summary::sum)));

  auto table = load_table_def(db(), "t_sales");
  ASSERT_TRUE(table);
  const std::string source = quote_ident("t_sales");
  const std::vector<Selection> selections{
      Selection{},
      Selection{{SqlValue(std::string("West"))}, "\"region\" <> ?1"},
      Selection{{}, "\"region\" = 'Nowhere'"},
  };
  const auto text_of = [](const velk::Expected<RunReport, CoreError>& r) {
    return r ? json::to_text(*r) : "refused: " + r.error().text();
  };
  for (const Case& c : cases) {
    for (std::size_t s = 0; s < selections.size(); ++s) {
      RunReport run;
      run.report = report_of(c.layout);
      const auto summed =
          crosstab_figures(db(), run, c.layout, *table, source, selections[s], CrosstabGrouping::summed_up);
      const auto grouped =
          crosstab_figures(db(), run, c.layout, *table, source, selections[s], CrosstabGrouping::per_depth);
      EXPECT_EQ(text_of(summed), text_of(grouped)) << c.name << ", selection " << s;
    }
  }
}

}  // namespace crosstab_run_test
}  // namespace velk::core::engine
