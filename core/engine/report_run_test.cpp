// Running reports through the engine on a real file: groups, counts and totals against plain
// SQL over the same file, joins through relationships, questions, the caller's sight and row
// filter, the listing cut, and the refusals of a run.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/report_rows.hpp"

namespace velk::core::engine {
namespace report_run_test {

namespace t = velk::core::testing;

// Reads Sales under a row filter whose literal holds "?1", and not Customers.
const Caller sales_clerk{"Sid Sales", 15, false, false};

constexpr const char* sales_setup =
    "CREATE TABLE t_sales (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "region TEXT, month INTEGER, amount INTEGER, customer TEXT, cust TEXT, secret INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_sales', 'Sales');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_sales', 'region', 'Region', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_sales', 'month', 'Month', 'integer', '{\"kind\":\"integer\"}', 2),"
    " ('t_sales', 'amount', 'Amount', 'integer', '{\"kind\":\"integer\"}', 3),"
    " ('t_sales', 'customer', 'Customer', 'text', '{\"kind\":\"text\"}', 4),"
    " ('t_sales', 'cust', 'Cust', 'text', '{\"kind\":\"text\"}', 5),"
    " ('t_sales', 'secret', 'Secret', 'integer', '{\"kind\":\"integer\"}', 6);"
    "CREATE TABLE t_customers (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "code TEXT UNIQUE, city TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_customers', 'Customers');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_customers', 'code', 'Code', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_customers', 'city', 'City', 'text', '{\"kind\":\"text\"}', 2);"
    "CREATE TABLE t_visits (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, cust TEXT, day TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_visits', 'Visits');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_visits', 'cust', 'Cust', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_visits', 'day', 'Day', 'text', '{\"kind\":\"text\"}', 2);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES"
    " (1, 'Buyer''s \"home\"', 't_sales', 't_customers'), (2, 'Again', 't_sales', 't_customers'),"
    " (3, 'Visits', 't_sales', 't_visits'), (4, 'Elsewhere', 't_people', 't_customers');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES"
    " (1, 0, 'cust', 'code'), (2, 0, 'cust', 'code'), (3, 0, 'cust', 'cust'), (4, 0, 'code', 'code');"
    "INSERT INTO t_customers (code, city) VALUES ('c0', 'Oslo'), ('c1', 'Rome'), ('c2', 'Lima');"
    "INSERT INTO t_visits (cust, day) VALUES ('c0', 'mon'), ('c0', 'tue');"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
    " INSERT INTO t_sales (region, month, amount, customer, cust, secret)"
    " SELECT CASE i % 3 WHEN 0 THEN 'North' WHEN 1 THEN 'South' ELSE 'West' END, 1 + i % 12, i * 7 % 101,"
    " CASE WHEN i % 10 = 0 THEN '?1' ELSE 'cust ' || (i % 17) END, 'c' || (i % 4), i FROM n;"
    "INSERT INTO _sys_roles (id, name, is_admin) VALUES (6, 'Sales clerk', 0);"
    "INSERT INTO _sys_permissions (role_id, table_ident, can_read, row_filter, field_access) VALUES"
    " (6, 't_sales', 1, 'customer <> ''?1''', '{\"secret\":\"hidden\"}');"
    "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (15, 'sid', 'Sid Sales', 1);"
    "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (15, 6);";

Total total(std::string field, Summary s) { return Total{std::move(field), s, std::nullopt, std::nullopt}; }
ReportColumn own(std::string field) { return ReportColumn{std::nullopt, std::move(field), std::nullopt, 2}; }
ReportColumn through(std::string via, std::string field) {
  return ReportColumn{std::move(via), std::move(field), std::nullopt, 2};
}

Report list_of(std::vector<ReportColumn> columns, std::optional<std::string> group = std::nullopt,
               std::vector<Total> totals = {}) {
  Report r;
  r.name = "Run";
  r.table = "t_sales";
  r.every_record = true;
  r.layout = layout::List{std::move(columns), std::move(group), std::move(totals)};
  return r;
}

struct ReportRuns : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(sales_setup));
  }
  Answer ran(Report r, std::vector<Value> answers = {}, std::optional<Find> found = std::nullopt,
             const Caller& who = t::full_caller) {
    return run(who, Command::make<kinds::run_report>({std::move(r), std::move(answers), std::move(found)}));
  }
  RunReport ok(Report r, std::vector<Value> answers = {}, std::optional<Find> found = std::nullopt,
               const Caller& who = t::full_caller) {
    auto a = ran(std::move(r), std::move(answers), std::move(found), who);
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return a ? t::data_of<ResponseKind::ran>(*a) : RunReport{};
  }
  std::int64_t plain(std::string_view sql) { return db().first_int64(sql)->value_or(-1); }
};

TEST_F(ReportRuns, GroupsCountsAndTotalsMatchPlainSql) {
  const RunReport r = ok(list_of({own("customer"), own("amount")}, "region",
                                 {total("amount", Summary::sum), total("amount", Summary::count)}));
  ASSERT_EQ(r.groups.size(), 3U);
  EXPECT_EQ(r.total_rows, 1000U);
  EXPECT_EQ(r.listed_rows, 1000U);
  const std::vector<std::string> regions{"North", "South", "West"};
  for (std::size_t i = 0; i < 3; ++i) {
    const Group& g = r.groups[i];
    EXPECT_EQ(g.key, Value::text(regions[i]));
    const std::string where = " FROM t_sales WHERE region = '" + regions[i] + "'";
    EXPECT_EQ(static_cast<std::int64_t>(g.count), plain("SELECT count(*)" + where));
    EXPECT_EQ(g.rows.size(), g.count);
    EXPECT_EQ(g.totals[0].value, Value::integer(plain("SELECT sum(amount)" + where)));
  }
  EXPECT_EQ(r.totals[0].value, Value::integer(plain("SELECT sum(amount) FROM t_sales")));
  EXPECT_EQ(r.columns, (std::vector<std::string>{"customer", "amount"}));
  // Within a group the records follow their id.
  EXPECT_EQ(r.groups[0].rows[0][1],
            Value::integer(plain("SELECT amount FROM t_sales WHERE region = 'North' ORDER BY _id LIMIT 1")));
}

TEST_F(ReportRuns, NoRecordsGiveNoGroupsAndZeroOrEmptyFigures) {
  Report r = list_of({own("region")}, std::nullopt,
                     {total("amount", Summary::count), total("amount", Summary::sum), total("amount", Summary::average),
                      total("region", Summary::least)});
  r.parameters = {Parameter{"Which region?", "region", Asks::is}};
  const RunReport run = ok(r, {Value::text("Nowhere")});
  EXPECT_TRUE(run.groups.empty());
  EXPECT_EQ(run.total_rows, 0U);
  ASSERT_EQ(run.totals.size(), 4U);
  EXPECT_EQ(run.totals[0].value, Value::integer(0));
  EXPECT_EQ(run.totals[1].value, Value::integer(0));
  EXPECT_TRUE(run.totals[2].value.is_null());
  EXPECT_TRUE(run.totals[3].value.is_null());
}

TEST_F(ReportRuns, ColumnsThroughRelationshipsJoinOncePerRelationship) {
  // A relationship name holding quotes reaches the SQL only as an alias of its own.
  const RunReport r = ok(list_of({own("cust"), through("Buyer's \"home\"", "city"), through("Again", "code"),
                                  through("Buyer's \"home\"", "code")}));
  ASSERT_EQ(r.groups.size(), 1U);
  const auto& first = r.groups[0].rows[0];
  EXPECT_EQ(first[0], Value::text("c1"));
  EXPECT_EQ(first[1], Value::text("Rome"));
  EXPECT_EQ(first[2], Value::text("c1"));
  EXPECT_EQ(first[3], Value::text("c1"));
  // c3 has no customer: the far columns come back empty.
  EXPECT_TRUE(r.groups[0].rows[2][1].is_null());
  EXPECT_EQ(r.column_fields[1].display_name, "City");

  EXPECT_EQ(
      command_error_text(ran(list_of({through("Visits", "day")})).error()),
      "invalid request: 'Visits' can bring back more than one record per row, so 'Day' cannot be a column. Put those on "
      "a form instead.");
  EXPECT_EQ(t::said_key(ran(list_of({own("region"), through("Nowhere", "city")}))), "join.noSuch");
  EXPECT_EQ(t::said_key(ran(list_of({through("Elsewhere", "city")}))), "join.notFrom");
  EXPECT_EQ(t::said_key(ran(list_of({through("Again", "gone")}))), "schema.noSuchField");
}

TEST_F(ReportRuns, TheCallerSightHoldsOnEveryTableTheRunReads) {
  // The row filter's literal "?1" is neither renumbered nor bound, with or without answers.
  Report asked = list_of({own("customer")}, "region", {total("amount", Summary::sum)});
  asked.parameters = {Parameter{"Month?", "month", Asks::is}, Parameter{"At least?", "amount", Asks::at_least}};
  const RunReport r = ok(asked, {Value::integer(3), Value::integer(10)}, std::nullopt, sales_clerk);
  std::int64_t listed = 0;
  for (const Group& g : r.groups) listed += static_cast<std::int64_t>(g.count);
  EXPECT_EQ(listed, plain("SELECT count(*) FROM t_sales WHERE month = 3 AND amount >= 10 AND customer <> '?1'"));
  EXPECT_EQ(
      r.totals[0].value,
      Value::integer(plain("SELECT sum(amount) FROM t_sales WHERE month = 3 AND amount >= 10 AND customer <> '?1'")));
  EXPECT_EQ(ok(list_of({own("customer")}), {}, std::nullopt, sales_clerk).total_rows,
            static_cast<std::uint64_t>(plain("SELECT count(*) FROM t_sales WHERE customer <> '?1'")));

  // A hidden field cannot be listed, sorted, grouped, totalled or asked about, and the refusal says it is hidden
  // from this person, not gone from the table: taking it out of the report would take it out for everyone.
  Report question = list_of({own("region")});
  question.parameters = {Parameter{"Secret?", "secret", Asks::is}};
  Report sorted = list_of({own("region")});
  sorted.sort = {SortBy{"secret", false}};
  for (const auto& [what, report, answers] : std::vector<std::tuple<std::string, Report, std::vector<Value>>>{
           {"listed", list_of({own("secret")}), {}},
           {"grouped", list_of({own("region")}, "secret"), {}},
           {"totalled", list_of({own("region")}, std::nullopt, {total("secret", Summary::sum)}), {}},
           {"sorted", sorted, {}},
           {"asked about", question, {Value::integer(1)}},
       }) {
    const auto refused = ran(report, answers, std::nullopt, sales_clerk);
    EXPECT_EQ(t::said_key(refused), "design.reportFieldHidden") << what;
    if (!refused) {
      EXPECT_EQ(command_error_text(refused.error()),
                "invalid request: 'Run' uses a field of 'Sales' that your role does not show, so it cannot be run "
                "for you \u2014 someone whose role shows that field can run it")
          << what;
    }
    // The owner, who sees every field, runs the same report.
    EXPECT_TRUE(ran(report, answers)) << what;
  }
  // The far table of a column needs the right to read it.
  EXPECT_EQ(t::said_key(ran(list_of({own("region"), through("Again", "city")}), {}, std::nullopt, sales_clerk)),
            "denied.read");
}

TEST_F(ReportRuns, QuestionsNarrowAndTheFoundSetStandsInWhenAskedFor) {
  Report r = list_of({own("region")});
  r.parameters = {Parameter{"Region?", "region", Asks::is}, Parameter{"Customer has?", "customer", Asks::contains},
                  Parameter{"Month?", "month", Asks::is}};
  const RunReport asked = ok(r, {Value::text("West"), Value::text("7")});
  EXPECT_EQ(static_cast<std::int64_t>(asked.total_rows),
            plain("SELECT count(*) FROM t_sales WHERE region = 'West' AND customer LIKE '%7%'"));
  EXPECT_EQ(asked.answers, (std::vector<Value>{Value::text("West"), Value::text("7"), Value::null()}));
  EXPECT_EQ(command_error_text(ran(r, {Value::null(), Value::integer(7)}).error()),
            "invalid request: the answer to 'Customer has?' should be words");

  Find found{{FindRequest{{Criterion{"month", std::nullopt, std::nullopt, std::nullopt, test::Is{Value::integer(2)}}},
                          false}}};
  Report every = list_of({own("region")});
  EXPECT_EQ(ok(every, {}, found).total_rows, 1000U);
  Report found_set = every;
  found_set.every_record = false;
  const RunReport on_found = ok(found_set, {}, found);
  EXPECT_EQ(static_cast<std::int64_t>(on_found.total_rows), plain("SELECT count(*) FROM t_sales WHERE month = 2"));
  EXPECT_EQ(on_found.report.records, ReportRecords{records::Only{found}});
  EXPECT_EQ(ok(found_set).total_rows, 1000U);
  Report saved_but_found = every;
  saved_but_found.records = records::Saved{"Gone"};
  EXPECT_EQ(t::said_key(ran(saved_but_found)), "design.reportFindGone");
  saved_but_found.found_set = true;
  EXPECT_EQ(ok(saved_but_found, {}, found).total_rows, on_found.total_rows);
}

TEST_F(ReportRuns, AFieldNamedAsOneOnTheJoinedTableStillNarrowsAndSorts) {
  // Sales gets a City of its own, as Customers has: a question, a found set or a row filter on it
  // must not become ambiguous once a column joins Customers.
  ASSERT_TRUE(db().exec(
      "ALTER TABLE t_sales ADD COLUMN city TEXT;"
      "UPDATE t_sales SET city = CASE _id % 3 WHEN 0 THEN 'Oslo' WHEN 1 THEN 'Bodo' ELSE NULL END;"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_sales', 'city', 'Sold in', 'text', '{\"kind\":\"text\"}', 7);"
      "UPDATE _sys_permissions SET row_filter = 'city = ''Oslo''' WHERE role_id = 6;"
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read) VALUES (6, 't_customers', 1);"));
  Report r = list_of({own("city"), through("Again", "city")});
  r.sort = {SortBy{"city", true}};
  r.parameters = {Parameter{"Sold in?", "city", Asks::contains}};
  const RunReport asked = ok(r, {Value::text("o")});
  EXPECT_EQ(static_cast<std::int64_t>(asked.total_rows), plain("SELECT count(*) FROM t_sales WHERE city LIKE '%o%'"));
  ASSERT_EQ(asked.groups.size(), 1U);
  ASSERT_FALSE(asked.groups[0].rows.empty());
  EXPECT_EQ(asked.groups[0].rows.front()[0], Value::text("Oslo"));
  EXPECT_EQ(asked.groups[0].rows.back()[0], Value::text("Bodo"));
  // The joined column is the customer's city, not the sale's: sales 3 and 6 were to c3 (no such
  // customer) and c2 (in Lima).
  EXPECT_TRUE(asked.groups[0].rows[0][1].is_null());
  EXPECT_EQ(asked.groups[0].rows[1][1], Value::text("Lima"));

  Find in_oslo{{FindRequest{
      {Criterion{"city", std::nullopt, std::nullopt, std::nullopt, test::Is{Value::text("Oslo")}}}, false}}};
  Report found_set = list_of({own("region"), through("Again", "city")});
  found_set.every_record = false;
  EXPECT_EQ(static_cast<std::int64_t>(ok(found_set, {}, in_oslo).total_rows),
            plain("SELECT count(*) FROM t_sales WHERE city = 'Oslo'"));
  const RunReport clerk =
      ok(list_of({own("region"), through("Buyer's \"home\"", "code")}), {}, std::nullopt, sales_clerk);
  EXPECT_EQ(static_cast<std::int64_t>(clerk.total_rows), plain("SELECT count(*) FROM t_sales WHERE city = 'Oslo'"));
}

TEST_F(ReportRuns, TextSizeSettlesAndCertificatesKeepTheirIds) {
  for (const auto& [given, settled] : std::vector<std::pair<double, double>>{{5.4, 6}, {12.5, 13}, {30, 24}}) {
    Report r = list_of({own("region")});
    r.text_pt = TextPoints{given};
    EXPECT_EQ(ok(r).report.text_pt, TextPoints{settled}) << given;
  }
  Report certificate = list_of({});
  certificate.layout = layout::Certificate{Form{"Cert", 96, {}}};
  certificate.text_pt = TextPoints{12};
  const RunReport c = ok(certificate, {}, std::nullopt, sales_clerk);
  EXPECT_FALSE(c.report.text_pt);
  EXPECT_EQ(c.columns, (std::vector<std::string>{"region", "month", "amount", "customer", "cust"}));
  ASSERT_EQ(c.groups.size(), 1U);
  EXPECT_EQ(c.groups[0].ids.size(), c.groups[0].rows.size());
  EXPECT_EQ(c.groups[0].ids[0], plain("SELECT min(_id) FROM t_sales WHERE customer <> '?1'"));
}

TEST_F(ReportRuns, TheListingStopsAtTwentyThousandWhileFiguresCoverAll) {
  ASSERT_TRUE(
      db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                " INSERT INTO t_sales (region, amount) SELECT 'Alpha', 1 FROM n;"));
  const RunReport r = ok(list_of({own("amount")}, "region", {total("amount", Summary::sum)}));
  EXPECT_EQ(r.total_rows, 21000U);
  EXPECT_EQ(r.listed_rows, 20000U);
  // The other regions sort after Alpha and lie beyond the cut, so they have no group.
  ASSERT_EQ(r.groups.size(), 1U);
  EXPECT_EQ(r.groups[0].count, 20000U);
  EXPECT_EQ(r.totals[0].value, Value::integer(plain("SELECT sum(amount) FROM t_sales")));
}

TEST_F(ReportRuns, AnAnswerPastTheFrameIsRefusedNamingTheLimit) {
  ASSERT_TRUE(db().exec("UPDATE t_sales SET customer = replace(hex(zeroblob(35000)), '0', 'x') WHERE _id <= 1000"));
  auto refused = ran(list_of({own("customer"), own("customer")}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(t::said_key(refused), "design.reportTooLarge");
  EXPECT_NE(command_error_text(refused.error()).find("67,108,864 bytes"), std::string::npos);
}

TEST_F(ReportRuns, ChartsFigureEachLabelAndRefuseTooManyOrANegativePie) {
  Report pie = list_of({});
  pie.layout = layout::Chart{ChartKind::pie, "region", total("amount", Summary::sum)};
  ASSERT_TRUE(db().exec("UPDATE t_sales SET region = NULL WHERE _id = 1"));
  const RunReport r = ok(pie);
  ASSERT_EQ(r.chart->labels.size(), 4U);
  EXPECT_TRUE(r.chart->labels[0].is_null());
  EXPECT_EQ(r.chart->labels[1], Value::text("North"));
  EXPECT_EQ(r.chart->figures[1], Value::integer(plain("SELECT sum(amount) FROM t_sales WHERE region = 'North'")));
  EXPECT_EQ(r.chart->total, Value::integer(plain("SELECT sum(amount) FROM t_sales")));
  EXPECT_EQ(r.total_rows, 1000U);
  EXPECT_EQ(r.columns, (std::vector<std::string>{"region", "amount"}));

  Report average = pie;
  average.layout = layout::Chart{ChartKind::bar, "region", total("amount", Summary::average)};
  EXPECT_DOUBLE_EQ(ok(average).chart->total.as_number(),
                   static_cast<double>(plain("SELECT sum(amount) FROM t_sales")) / 1000.0);

  ASSERT_TRUE(db().exec("UPDATE t_sales SET amount = -100000 WHERE _id = 2"));
  const auto negative = ran(pie);
  ASSERT_FALSE(negative);
  EXPECT_EQ(command_error_text(negative.error()),
            "invalid request: a pie cannot show a negative amount \u2014 draw this chart as bars instead");
  EXPECT_EQ(t::said_key(negative), "design.pieNegative");
  Report bars = pie;
  std::get<layout::Chart>(bars.layout).kind = ChartKind::bar;
  EXPECT_TRUE(ran(bars));

  Report months = bars;
  months.layout = layout::Chart{ChartKind::line, "month", total("amount", Summary::count)};
  ASSERT_TRUE(db().exec("UPDATE t_sales SET month = _id % 40"));
  EXPECT_EQ(ok(months).chart->labels.size(), 40U);
  ASSERT_TRUE(db().exec("UPDATE t_sales SET month = _id % 41"));
  EXPECT_EQ(command_error_text(ran(months).error()),
            "invalid request: 'Month' has 41 different values, which is too many to chart \u2014 pick a field with a "
            "handful of values, or narrow the records");
}

}  // namespace report_run_test
}  // namespace velk::core::engine
