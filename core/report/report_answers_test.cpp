// The answers and arguments of the report commands as JSON: saved reports, groups, figures,
// crosstab and chart runs, the run, the pin board; save, delete, run, pin and unpin.
#include <gtest/gtest.h>

#include "core/json/round_trip_testing.hpp"
#include "core/report/report_answers.hpp"
#include "core/report/report_args.hpp"

namespace velk::core::report {
namespace report_answers_test {

using json::road_checks::expect_round_trip;
using json::road_checks::via_content;
using json::road_checks::via_parsed;
using json::road_checks::via_text;

template <class T>
std::string text_outcome(const char* input) {
  auto r = via_text<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}
template <class T>
std::string content_outcome(const char* input) {
  auto r = via_content<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}

constexpr const char* report_text =
    R"({"name":"R","table":"t","title":null,"page":{"paper":"a4","orientation":"portrait","margin_mm":15.0},)"
    R"("layout":{"layout":"list","columns":[],"group_by":null,"totals":[]},"records":{"records":"all"},)"
    R"("found_set":false,"every_record":false,"sort":[],"parameters":[],"text_pt":null,"web_template":null})";

Report a_report() { return *json::from_text<Report>(report_text); }

TEST(ReportAnswers, SavedReports) {
  std::string r = report_text;
  EXPECT_EQ(
      text_outcome<SavedReport>(("{\"report\":" + r + ",\"created_at\":\"a\",\"updated_at\":\"b\",\"x\":1}").c_str()),
      "{\"report\":" + r + ",\"folder\":null,\"created_at\":\"a\",\"updated_at\":\"b\"}");
  EXPECT_EQ(text_outcome<SavedReport>(("{\"report\":" + r + ",\"folder\":null,\"folder\":\"x\"}").c_str()),
            "duplicate field `folder`");
  EXPECT_EQ(text_outcome<SavedReport>(("[" + r + "]").c_str()),
            "invalid length 2, expected struct SavedReport with 4 elements");
  EXPECT_EQ(text_outcome<SavedReport>(("[" + r + ",null,\"a\"]").c_str()),
            "invalid length 3, expected struct SavedReport with 4 elements");
  EXPECT_EQ(text_outcome<SavedReport>("{}"), "missing field `report`");
  EXPECT_EQ(text_outcome<SavedReport>(("{\"report\":" + r + "}").c_str()), "missing field `created_at`");
  EXPECT_EQ(text_outcome<std::vector<SavedReport>>("[]"), "[]");
  expect_round_trip(SavedReport{a_report(), "Monthly", "2026-12-15 09:30:00", "2026-12-15 10:00:00"});
}

TEST(ReportAnswers, GroupsAndFigures) {
  EXPECT_EQ(text_outcome<Group>(R"({"key":{"type":"null"},"rows":[],"count":0,"totals":[]})"),
            R"({"key":{"type":"null"},"rows":[],"count":0,"totals":[],"ids":[]})");
  EXPECT_EQ(text_outcome<Group>(R"({"key":{"type":"null"},"rows":[],"count":0,"totals":[],"ids":null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(text_outcome<Group>(R"([{"type":"null"},[],0,[]])"),
            R"({"key":{"type":"null"},"rows":[],"count":0,"totals":[],"ids":[]})");
  EXPECT_EQ(text_outcome<Group>(R"([{"type":"null"},[],0])"),
            "invalid length 3, expected struct Group with 5 elements");
  EXPECT_EQ(text_outcome<Group>(R"({"key":{"type":"null"},"rows":[],"count":-1,"totals":[]})"),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(text_outcome<Group>(R"({"rows":[]})"), "missing field `key`");
  EXPECT_EQ(text_outcome<Figure>(R"(["qty","sum",{"type":"integer","value":12}])"),
            R"({"field":"qty","summary":"sum","value":{"type":"integer","value":12}})");
  EXPECT_EQ(text_outcome<Figure>(R"(["qty","sum"])"), "invalid length 2, expected struct Figure with 3 elements");
  expect_round_trip(Group{Value::text("North"),
                          {{Value::text("a"), Value::integer(-3)}, {}},
                          2,
                          {Figure{"qty", Summary::sum, Value::decimal("12.50")}},
                          {7, -1}});
}

TEST(ReportAnswers, CrosstabAndChartRuns) {
  const char* four = R"({"across":[],"down":[],"column_totals":[],"grand_total":{"type":"null"}})";
  const char* written = R"({"across":[],"down":[],"column_totals":[],"grand_total":{"type":"null"},"levels":null})";
  EXPECT_EQ(text_outcome<CrosstabRun>(four), written);
  EXPECT_EQ(text_outcome<CrosstabRun>(R"([[],[],[],{"type":"null"}])"), written);
  EXPECT_EQ(text_outcome<CrosstabRun>(R"([[],[],[]])"),
            "invalid length 3, expected struct CrosstabRun with 10 elements");
  EXPECT_EQ(text_outcome<CrosstabRun>(R"({"across":[],"column_totals":[]})"), "missing field `down`");
  EXPECT_EQ(text_outcome<CrosstabRun>(R"({"all_columns":null})"), "invalid type: null, expected u64");
  EXPECT_EQ(text_outcome<CrosstabRun>(R"({"down":[],"down":[]})"), "duplicate field `down`");
  EXPECT_EQ(
      text_outcome<CrosstabRun>(
          R"({"across":[],"down":[],"column_totals":[],"grand_total":{"type":"null"},"all_columns":0,"levels":null})"),
      written);
  EXPECT_EQ(text_outcome<CrosstabDown>(R"({"key":{"type":"null"},"cells":[],"total":{"type":"null"}})"),
            R"({"key":{"type":"null"},"cells":[],"total":{"type":"null"}})");
  EXPECT_EQ(text_outcome<CrosstabLine>(R"([[],[]])"), "invalid length 2, expected struct CrosstabLine with 4 elements");
  EXPECT_EQ(text_outcome<CrosstabLevels>(R"([[],[],[],[],[]])"),
            R"({"down_fields":[],"across_fields":[],"across":[],"down":[],"column_totals":[]})");
  EXPECT_EQ(text_outcome<CrosstabLevels>(
                R"({"down_fields":[],"across_fields":[],"across":[],"down":[],"column_totals":[],"more":null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(
      text_outcome<CrosstabFigures>(
          R"([{"ident":"q","display_name":"Q","field_type":{"kind":"memo"},"required":false,"unique":false,"display_order":0},"sum",[],[],[]])"),
      "invalid length 5, expected struct CrosstabFigures with 6 elements");
  EXPECT_EQ(text_outcome<ChartRun>(R"({"labels":[],"figures":[]})"), "missing field `total`");
  EXPECT_EQ(text_outcome<ChartRun>(R"({"labels":[],"figures":[],"total":{"type":"integer","value":0}})"),
            R"({"labels":[],"figures":[],"total":{"type":"integer","value":0}})");

  CrosstabRun run;
  run.across = {Value::integer(2023), Value::integer(2024)};
  run.down = {CrosstabDown{
      Value::text("North · 2023"), {Value::integer(1), Value::null()}, Value::integer(1), {Value::number(0.5)}}};
  run.column_totals = {Value::integer(1), Value::null()};
  run.grand_total = Value::integer(1);
  CrosstabLevels levels;
  levels.across = {{Value::text("P"), Value::integer(1)}, {Value::text("P")}};
  levels.down = {CrosstabLine{{Value::text("A")}, {Value::integer(3)}, Value::integer(3), {}}};
  levels.more = {CrosstabFigures{FieldDef{}, Summary::average, {{Value::null()}}, {Value::null()}, {}, Value::null()}};
  run.levels = levels;
  run.more = levels.more;
  run.all_columns = 5;
  run.averages = {Value::number(1.5)};
  run.average_columns = 4;
  run.average_blank_left_out = true;
  expect_round_trip(run);
  expect_round_trip(
      ChartRun{{Value::null(), Value::text("x")}, {Value::integer(2), Value::integer(1)}, Value::integer(3)});
}

TEST(ReportAnswers, RunAndPins) {
  std::string r = report_text;
  std::string seven = "[" + r + ",[],[],[],0,0,[]]";
  std::string written = "{\"report\":" + r +
                        ",\"columns\":[],\"column_fields\":[],\"groups\":[],\"total_rows\":0,\"listed_rows\":0,"
                        "\"totals\":[],\"crosstab\":null,\"chart\":null,\"answers\":[]}";
  EXPECT_EQ(text_outcome<RunReport>(seven.c_str()), written);
  EXPECT_EQ(content_outcome<RunReport>(seven.c_str()), written);
  EXPECT_EQ(text_outcome<RunReport>(("[" + r + ",[],[],[],0,0]").c_str()),
            "invalid length 6, expected struct RunReport with 10 elements");
  EXPECT_EQ(text_outcome<RunReport>(("{\"report\":" + r +
                                     ",\"columns\":[],\"column_fields\":[],\"groups\":[],"
                                     "\"total_rows\":18446744073709551615,\"listed_rows\":0,\"answers\":[]}")
                                        .c_str()),
            "missing field `totals`");
  EXPECT_EQ(text_outcome<RunReport>(R"({"total_rows":-1})"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(text_outcome<RunReport>(R"({"listed_rows":2.5})"), "invalid type: floating point `2.5`, expected u64");
  EXPECT_EQ(text_outcome<RunReport>(R"({"answers":null})"), "invalid type: null, expected a sequence");
  EXPECT_EQ(text_outcome<RunReport>(R"({"groups":[]})"), "missing field `report`");
  EXPECT_EQ(text_outcome<PinBoard>(R"({"reports":[]})"), "missing field `queries`");
  EXPECT_EQ(text_outcome<PinBoard>(R"({"reports":[],"queries":[]})"), R"({"reports":[],"queries":[]})");
  EXPECT_EQ(text_outcome<PinBoard>(R"([["a"]])"), "invalid length 1, expected struct PinBoard with 2 elements");

  RunReport run{a_report(),
                {"qty"},
                {FieldDef{}},
                {},
                30,
                20,
                {Figure{"qty", Summary::count, Value::integer(30)}},
                std::nullopt,
                ChartRun{{}, {}, Value::integer(0)},
                {Value::null(), Value::text("x")}};
  expect_round_trip(run);
  expect_round_trip(PinBoard{{"Sales", "Late"}, {"Totals"}});
}

TEST(ReportArgs, ReadAndWrite) {
  std::string r = report_text;
  EXPECT_EQ(text_outcome<SaveReportArgs>(("{\"report\":" + r + "}").c_str()),
            "{\"report\":" + r + ",\"folder\":null,\"rename_from\":null}");
  EXPECT_EQ(text_outcome<SaveReportArgs>(("{\"report\":" + r + ",\"folder\":null,\"folder\":\"x\"}").c_str()),
            "duplicate field `folder`");
  EXPECT_EQ(text_outcome<SaveReportArgs>(R"({"folder":"a","rename_from":"b"})"), "missing field `report`");
  EXPECT_EQ(text_outcome<SaveReportArgs>(("{\"report\":" + r + ",\"folder\":5}").c_str()),
            "invalid type: integer `5`, expected a string");
  auto folder = via_parsed<SaveReportArgs>(("{\"report\":" + r + ",\"Folder\":\"x\",\"colour\":1}").c_str());
  ASSERT_TRUE(folder.has_value());
  EXPECT_FALSE(folder->folder.has_value());
  Report rep = a_report();
  EXPECT_EQ(json::byte_count(SaveReportArgs{rep, std::nullopt, std::nullopt}), 44 + json::byte_count(rep));
  EXPECT_EQ(json::byte_count(SaveReportArgs{rep, "abcde", std::nullopt}), 47 + json::byte_count(rep));
  EXPECT_EQ(json::byte_count(SaveReportArgs{rep, "\"", std::nullopt}), 44 + json::byte_count(rep));
  expect_round_trip(SaveReportArgs{rep, "", "Old name"});

  EXPECT_EQ(text_outcome<DeleteReportArgs>("{}"), "missing field `name`");
  EXPECT_EQ(text_outcome<DeleteReportArgs>(R"({"name":null})"), "invalid type: null, expected a string");

  EXPECT_EQ(text_outcome<RunReportArgs>(("{\"report\":" + r + ",\"found\":null,\"x\":[1]}").c_str()),
            "{\"report\":" + r + ",\"answers\":[]}");
  EXPECT_EQ(text_outcome<RunReportArgs>(("{\"report\":" + r + ",\"answers\":null}").c_str()),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(text_outcome<RunReportArgs>(R"({"answers":[]})"), "missing field `report`");
  EXPECT_EQ(text_outcome<RunReportArgs>(("{\"report\":" + r + ",\"found\":null,\"found\":null}").c_str()),
            "duplicate field `found`");
  expect_round_trip(RunReportArgs{rep, {Value::text("a"), Value::null()}, Find{}});
  expect_round_trip(RunReportArgs{rep, {}, std::nullopt});

  EXPECT_EQ(text_outcome<ReportNameArgs>(R"({"name":7})"), "invalid type: integer `7`, expected a string");
  EXPECT_EQ(text_outcome<ReportNameArgs>(R"({"name":""})"), R"({"name":""})");
}

}  // namespace report_answers_test
}  // namespace velk::core::report
