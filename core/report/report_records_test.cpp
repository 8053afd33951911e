// Report definitions as JSON: page, record choice, sort keys, questions, totals, columns, layouts
// and the whole report, on the text road, the value-tree road and the buffered road.
#include <gtest/gtest.h>

#include "core/json/parsed_value.hpp"

#include <limits>

#include "core/json/round_trip_testing.hpp"
#include "core/report/report.hpp"

namespace velk::core::report {
namespace report_records_test {

using json::road_checks::expect_round_trip;
using json::road_checks::via_content;
using json::road_checks::via_parsed;
using json::road_checks::via_text;

enum class Road { text, parsed, content };

struct Case {
  Road road;
  const char* input;
  const char* expected;  // the written record, or the failure's message
};

// The written record, or the failure's message; on the text road a failure also tells where.
template <class T>
std::string read_on(Road road, const char* input) {
  auto got = road == Road::text     ? via_text<T>(input)
             : road == Road::parsed ? via_parsed<T>(input)
                                    : via_content<T>(input);
  if (got) return json::to_text(*got);
  if (road == Road::text) {
    EXPECT_NE(got.error().line, 0U) << input;
  }
  return got.error().message;
}

template <class T>
void check(const Case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(read_on<T>(c.road, c.input), c.expected)
        << "input " << c.input << " (road " << static_cast<int>(c.road) << ")";
  }
}

constexpr const char* list_layout = R"({"layout":"list","columns":[],"group_by":null,"totals":[]})";

TEST(ReportRecords, Page) {
  const Case cases[] = {
      {Road::text, "{}", R"({"paper":"a4","orientation":"portrait","margin_mm":15.0})"},
      {Road::text, "[]", R"({"paper":"a4","orientation":"portrait","margin_mm":15.0})"},
      {Road::parsed, R"(["letter"])", R"({"paper":"letter","orientation":"portrait","margin_mm":15.0})"},
      {Road::text, R"({"margin_mm":20,"colour":[1]})", R"({"paper":"a4","orientation":"portrait","margin_mm":20.0})"},
      {Road::text, R"({"margin_mm":25.4})", R"({"paper":"a4","orientation":"portrait","margin_mm":25.4})"},
      {Road::text, R"({"margin_mm":1e300})", R"({"paper":"a4","orientation":"portrait","margin_mm":null})"},
      {Road::text, R"({"margin_mm":1,"margin_mm":2})", "duplicate field `margin_mm`"},
      {Road::text, R"({"paper":"a4","paper":"a4"})", "duplicate field `paper`"},
      {Road::text, R"({"orientation":"portrait","orientation":"landscape"})", "duplicate field `orientation`"},
      {Road::text, R"({"margin_mm":null})", "invalid type: null, expected f32"},
      {Road::parsed, R"({"margin_mm":"12"})", R"(invalid type: string "12", expected f32)"},
      {Road::text, R"({"orientation":"upright"})", "unknown variant `upright`, expected `portrait` or `landscape`"},
      {Road::text, R"({"orientation": { "landscape" : null } })",
       R"({"paper":"a4","orientation":"landscape","margin_mm":15.0})"},
      {Road::parsed, R"({"paper":0})", "invalid type: integer `0`, expected string or map"},
      {Road::text, R"({"paper":0})", "expected value"},
      {Road::text, R"(["a4","portrait",15,1])", "trailing characters"},
      {Road::parsed, R"(["a4","portrait",15,1])", "invalid length 4, expected fewer elements in array"},
      {Road::content, R"(["a4","portrait",15,1])", "invalid length 4, expected 3 elements in sequence"},
      {Road::text, "5", "invalid type: integer `5`, expected struct Page"},
  };
  check<Page>(cases, std::size(cases));
  EXPECT_EQ(json::byte_count(Page{}), 56U);
  expect_round_trip(Page{Paper::legal, Orientation::landscape, 12.5F});
}

TEST(ReportRecords, PageMarginTravelsAsTheFloatsShortestText) {
  Page page{Paper::a4, Orientation::portrait, 66.7F};
  EXPECT_EQ(json::to_text(page), R"({"paper":"a4","orientation":"portrait","margin_mm":66.7})");
  auto value = json::to_parsed_value(page);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(json::content_text(*value), R"({"margin_mm":66.7,"orientation":"portrait","paper":"a4"})");
  auto back = json::from_parsed_value<Page>(*value);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->margin_mm, 66.7F);
}

TEST(ReportRecords, RecordChoice) {
  const Case cases[] = {
      {Road::text, R"({"records":"all"})", R"({"records":"all"})"},
      {Road::text, R"({"records":"all","value":null})", R"({"records":"all"})"},
      {Road::text, R"({"records":"all","value":"x"})",
       R"(invalid type: string "x", expected unit variant Records::All)"},
      {Road::text, R"({"value":"Late","records":"saved"})", R"({"records":"saved","value":"Late"})"},
      {Road::text, R"({"records":"saved","value":"Late","note":1})", R"({"records":"saved","value":"Late"})"},
      {Road::text, R"({"records":"saved"})", "missing field `value`"},
      {Road::text, R"({"value":"Late"})", "missing field `records`"},
      {Road::text, "{}", "missing field `records`"},
      {Road::text, R"({"records":"saved","value":"A","records":"only"})", "duplicate field `records`"},
      {Road::text, R"({"records":"Saved","value":"A"})",
       "unknown variant `Saved`, expected one of `all`, `saved`, `only`"},
      {Road::text, R"({"records":{"only":null},"value":{"requests":[]}})",
       R"({"records":"only","value":{"requests":[]}})"},
      {Road::text, R"(["saved","Late"])", R"({"records":"saved","value":"Late"})"},
      {Road::text, R"(["all"])", "invalid length 1, expected adjacently tagged enum Records"},
      {Road::text, R"(["all",null])", R"({"records":"all"})"},
      {Road::content, R"([1,"Late"])", R"({"records":"saved","value":"Late"})"},
      {Road::content, R"([3,"Late"])", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {Road::text, R"([1,"Late"])", "invalid type: integer `1`, expected variant identifier"},
      {Road::parsed, R"({"records":"saved","value":5})", "invalid type: integer `5`, expected a string"},
      {Road::parsed, "null", "invalid type: null, expected adjacently tagged enum Records"},
  };
  check<ReportRecords>(cases, std::size(cases));
  EXPECT_EQ(json::byte_count(ReportRecords{}), 17U);
  expect_round_trip(ReportRecords{records::Saved{"say \"hi\""}});
}

TEST(ReportRecords, SortKeysAndQuestions) {
  const Case sort_cases[] = {
      {Road::text, R"({"field":"city"})", R"({"field":"city","descending":false})"},
      {Road::text, R"({"field":"city","descending":null})", "invalid type: null, expected a boolean"},
      {Road::text, R"({"descending":true})", "missing field `field`"},
      {Road::text, R"(["city"])", R"({"field":"city","descending":false})"},
      {Road::text, R"(["city",true])", R"({"field":"city","descending":true})"},
      {Road::text, "[]", "invalid length 0, expected struct SortBy with 2 elements"},
  };
  check<SortBy>(sort_cases, std::size(sort_cases));
  const Case question_cases[] = {
      {Road::text, "{}", "missing field `ask`"},
      {Road::text, R"({"ask":"Who?"})", "missing field `field`"},
      {Road::text, R"({"ask":"Who?","field":"f"})", "missing field `test`"},
      {Road::text, R"({"test":"at_least","field":"f","ask":"Who?","x":{}})",
       R"({"ask":"Who?","field":"f","test":"at_least"})"},
      {Road::text, R"(["a","f"])", "invalid length 2, expected struct Parameter with 3 elements"},
      {Road::parsed, R"({"ask":"a","field":"f","test":{"is":{}}})", "invalid type: map, expected unit"},
      {Road::parsed, R"({"ask":"a","field":"f","test":null})", "invalid type: null, expected string or map"},
      {Road::text, R"({"ask":"a","field":"f","test":null})", "expected value"},
  };
  check<Parameter>(question_cases, std::size(question_cases));
}

TEST(ReportRecords, TotalsAndColumns) {
  const Case total_cases[] = {
      {Road::text, R"({"field":"qty","summary":"sum"})",
       R"({"field":"qty","summary":"sum","label":null,"shade":null})"},
      {Road::text, R"({"field":"qty","summary":"sum","label":null,"shade":null,"colour":"red"})",
       R"({"field":"qty","summary":"sum","label":null,"shade":null})"},
      {Road::text, R"({"field":"qty","summary":"sum","label":"Qty","shade":"blue"})",
       R"({"field":"qty","summary":"sum","label":"Qty","shade":"blue"})"},
      {Road::text, R"(["qty","count"])", R"({"field":"qty","summary":"count","label":null,"shade":null})"},
      {Road::text, R"(["qty"])", "invalid length 1, expected struct Total with 4 elements"},
      {Road::text, "[]", "invalid length 0, expected struct Total with 4 elements"},
      {Road::text, R"(["q","sum",null,null,1])", "trailing characters"},
      {Road::text, R"({"field":"q","field":"q"})", "duplicate field `field`"},
      {Road::text, R"({"field":"q"})", "missing field `summary`"},
      {Road::text, R"({"field":"q","summary":"sum","shade":"blue","shade":"grey"})", "duplicate field `shade`"},
      {Road::text, R"({"field":"q","summary":"Sum"})",
       "unknown variant `Sum`, expected one of `count`, `sum`, `average`, `least`, `greatest`"},
      {Road::text, R"({"field":"q","summary":"sum","shade":"gray"})",
       "unknown variant `gray`, expected one of `yellow`, `green`, `blue`, `grey`"},
      {Road::content, R"({"field":"q","summary":{"sum":{}}})",
       R"({"field":"q","summary":"sum","label":null,"shade":null})"},
      {Road::text, R"({"field":"q","summary":{"sum":{}}})", "invalid type: map, expected unit"},
      {Road::text, R"({"field":"q","summary":{"sum":1}})", "invalid type: integer `1`, expected unit"},
      {Road::parsed, "null", "invalid type: null, expected struct Total"},
  };
  check<Total>(total_cases, std::size(total_cases));
  EXPECT_EQ(json::byte_count(Total{"abc", Summary::sum, std::nullopt, std::nullopt}), 57U);

  const Case column_cases[] = {
      {Road::text, R"({"field":"name"})", R"({"via":null,"field":"name","heading":null,"width":1})"},
      {Road::text, R"([null,"name","Customer",3])", R"({"via":null,"field":"name","heading":"Customer","width":3})"},
      {Road::text, "[]", "invalid length 1, expected struct Column with 4 elements"},
      {Road::text, R"(["r"])", "invalid length 1, expected struct Column with 4 elements"},
      {Road::text, R"({"field":"n","width":0})", R"({"via":null,"field":"n","heading":null,"width":0})"},
      {Road::text, R"({"field":"n","width":65535})", R"({"via":null,"field":"n","heading":null,"width":65535})"},
      {Road::text, R"({"field":"n","width":65536})", "invalid value: integer `65536`, expected u16"},
      {Road::text, R"({"field":"n","width":-1})", "invalid value: integer `-1`, expected u16"},
      {Road::text, R"({"field":"n","width":2.0})", "invalid type: floating point `2.0`, expected u16"},
      {Road::text, R"({"field":"n","width":null})", "invalid type: null, expected u16"},
      {Road::text, R"({"via":"r"})", "missing field `field`"},
      {Road::parsed, "true", "invalid type: boolean `true`, expected struct Column"},
  };
  check<ReportColumn>(column_cases, std::size(column_cases));
}

TEST(ReportRecords, Layouts) {
  const Case cases[] = {
      {Road::text, R"({"columns":[],"layout":"list"})", list_layout},
      {Road::text, R"({"layout":"list"})", "missing field `columns`"},
      {Road::text, R"({"layout":"List","columns":[]})",
       "unknown variant `List`, expected one of `list`, `certificate`, `labels`, `letter`, `crosstab`, `chart`"},
      {Road::text, R"({"layout":"list","columns":[],"totals":null})", "invalid type: null, expected a sequence"},
      {Road::text, R"({"layout":"list","columns":[],"note":{"a":[1]}})", list_layout},
      {Road::text, R"({"layout":"letter","columns":[]})", "missing field `text`"},
      {Road::text, R"(["list",[]])", list_layout},
      {Road::text, R"(["list"])", "invalid length 0, expected struct variant Layout::List with 3 elements"},
      {Road::text, "[]", "missing field `layout`"},
      {Road::text, R"({"layout":"list","layout":"list"})", "duplicate field `layout`"},
      {Road::content, R"({"layout":0,"columns":[]})", list_layout},
      {Road::content, R"({"layout":6,"columns":[]})", "invalid value: integer `6`, expected variant index 0 <= i < 6"},
      {Road::text, R"({"layout":0,"columns":[]})", "invalid type: integer `0`, expected variant identifier"},
      {Road::text, R"({"layout":"list","columns":[],"columns":[]})", "duplicate field `columns`"},
      {Road::text, "\"list\"", R"(invalid type: string "list", expected internally tagged enum Layout)"},
      // The crosstab: only the required keys, and what writing adds.
      {Road::text, R"({"layout":"crosstab","down":"a","across":"b","cell":{"field":"q","summary":{"sum":{}}}})",
       R"({"layout":"crosstab","down":"a","across":"b","cell":{"field":"q","summary":"sum","label":null,"shade":null},)"
       R"("down_inner":[],"across_inner":[],"subtotals":true,"more":[],"side_by_side":false,"last_columns":null,)"
       R"("row_totals":null,"average_label":null,"shade_total_rows":null})"},
      {Road::text,
       R"({"layout":"crosstab","down":"a","across":"b","cell":["q","count"],"subtotals":false,"more":[],)"
       R"("side_by_side":false,"last_columns":null,"row_totals":{"both":{}},"average_label":"","shade_total_rows":"grey"})",
       R"({"layout":"crosstab","down":"a","across":"b","cell":{"field":"q","summary":"count","label":null,"shade":null},)"
       R"("down_inner":[],"across_inner":[],"subtotals":false,"more":[],"side_by_side":false,"last_columns":null,)"
       R"("row_totals":"both","average_label":"","shade_total_rows":"grey"})"},
      {Road::text, R"({"layout":"crosstab","down":"a"})", "missing field `across`"},
      {Road::text, R"({"layout":"crosstab","down":"a","across":"b","cell":["q","sum"],"last_columns":65536})",
       "invalid value: integer `65536`, expected u16"},
      {Road::text, R"({"layout":"crosstab","down":"a","across":"b","cell":["q","sum"],"row_totals":"Total"})",
       "unknown variant `Total`, expected one of `total`, `average`, `both`, `neither`"},
      {Road::text, R"(["crosstab","a","b"])",
       "invalid length 2, expected struct variant Layout::Crosstab with 12 elements"},
      // Letter, certificate, chart.
      {Road::text, R"({"text":"Dear {Name},","layout":"letter","x":1})",
       R"({"layout":"letter","text":"Dear {Name},"})"},
      {Road::text, R"(["letter","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {Road::text, R"({"layout":"chart"})", "missing field `kind`"},
      {Road::text, R"({"layout":"chart","kind":"bar","cell":["q","sum"]})", "missing field `label`"},
      {Road::text, R"({"cell":["q","sum"],"label":"x","kind":{"line":null},"layout":"chart"})",
       R"({"layout":"chart","kind":"line","label":"x","cell":{"field":"q","summary":"sum","label":null,"shade":null}})"},
      {Road::text, R"({"layout":"chart","kind":"Bar","label":"x","cell":["q","sum"]})",
       "unknown variant `Bar`, expected one of `bar`, `line`, `pie`"},
      {Road::text, R"(["chart","bar","x"])", "invalid length 2, expected struct variant Layout::Chart with 3 elements"},
      // Labels and their sheet.
      {Road::text, R"({"layout":"labels","text":"{a}","sheet":[3,10,66.7,25.4,12.7,4.8]})",
       R"({"layout":"labels","text":"{a}","sheet":{"columns":3,"rows":10,"label_w_mm":66.7,"label_h_mm":25.4,)"
       R"("margin_top_mm":12.7,"margin_left_mm":4.8,"gap_x_mm":0.0,"gap_y_mm":0.0,"order":"across"}})"},
      {Road::text, R"({"layout":"labels","text":"x","sheet":[3,10,66.7,25.4,12.7]})",
       "invalid length 5, expected struct LabelSheet with 9 elements"},
      {Road::text,
       R"({"layout":"labels","text":"x","sheet":{"columns":3,"rows":1,"label_w_mm":12,"label_h_mm":1,"margin_top_mm":0,)"
       R"("margin_left_mm":0,"order":{"down":null}}})",
       R"({"layout":"labels","text":"x","sheet":{"columns":3,"rows":1,"label_w_mm":12.0,"label_h_mm":1.0,)"
       R"("margin_top_mm":0.0,"margin_left_mm":0.0,"gap_x_mm":0.0,"gap_y_mm":0.0,"order":"down"}})"},
      {Road::text, R"({"layout":"labels","text":"x","sheet":{"columns":256}})",
       "invalid value: integer `256`, expected u8"},
      {Road::text, R"({"layout":"labels","text":"x","sheet":{"columns":3.0}})",
       "invalid type: floating point `3.0`, expected u8"},
      {Road::text,
       R"({"layout":"labels","text":"x","sheet":{"columns":1,"rows":1,"label_w_mm":1,"label_h_mm":1,"margin_top_mm":1}})",
       "missing field `margin_left_mm`"},
      {Road::text, R"({"layout":"labels","text":"x","sheet":{"gap_x_mm":null}})", "invalid type: null, expected f32"},
  };
  check<Layout>(cases, std::size(cases));
}

TEST(ReportRecords, Report) {
  const std::string minimal =
      std::string(R"({"name":"R","table":"t","title":null,)") +
      R"("page":{"paper":"a4","orientation":"portrait","margin_mm":15.0},"layout":)" + list_layout +
      R"(,"records":{"records":"all"},"found_set":false,"every_record":false,"sort":[],"parameters":[],"text_pt":null,"web_template":null})";
  const std::string with_every =
      std::string(R"({"name":"R","table":"t","title":null,)") +
      R"("page":{"paper":"a4","orientation":"portrait","margin_mm":15.0},"layout":)" + list_layout +
      R"(,"records":{"records":"all"},"found_set":false,"every_record":true,"sort":[],"parameters":[],)"
      R"("text_pt":12,"web_template":null})";
  auto with_text_pt = [&](const char* written) {
    std::string s = minimal;
    s.replace(s.find("\"text_pt\":null"), 14, std::string("\"text_pt\":") + written);
    return s;
  };
  const std::string t12 = with_text_pt("12"), t105 = with_text_pt("10.5"), tm3 = with_text_pt("-3"),
                    t0 = with_text_pt("0");
  const Case cases[] = {
      {Road::text, R"({"name":"R","table":"t","layout":{"layout":"list","columns":[]}})", minimal.c_str()},
      {Road::parsed, R"({"name":"R","table":"t","layout":{"layout":"list","columns":[]}})", minimal.c_str()},
      {Road::text,
       R"({"name":"R","table":"t","layout":{"columns":[],"layout":"list"},"every_record":true,"text_pt":12.0})",
       with_every.c_str()},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]],"text_pt":12})", t12.c_str()},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]],"text_pt":10.5})", t105.c_str()},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]],"text_pt":-3.0})", tm3.c_str()},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]],"text_pt":-0.0})", t0.c_str()},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]],"text_pt":1e400})", "number out of range"},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]],"text_pt":"12"})",
       R"(invalid type: string "12", expected f64)"},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]],"web_saved_to":"/x/y.html","colour":[1]})",
       minimal.c_str()},
      {Road::text, R"({"table":"t"})", "missing field `name`"},
      {Road::text, R"({"name":"R"})", "missing field `table`"},
      {Road::text, R"({"name":"R","table":"t"})", "missing field `layout`"},
      {Road::text, R"({"name":"R","title":"a","title":"b"})", "duplicate field `title`"},
      {Road::text, R"({"name":"R","found_set":true,"found_set":false})", "duplicate field `found_set`"},
      {Road::text, R"({"name":"R","title":5})", "invalid type: integer `5`, expected a string"},
      {Road::text, R"({"name":"R","found_set":null})", "invalid type: null, expected a boolean"},
      {Road::text, R"({"name":"R","sort":null})", "invalid type: null, expected a sequence"},
      {Road::text, R"({"name":"R","page":null})", "invalid type: null, expected struct Page"},
      {Road::text, "[]", "invalid length 0, expected struct Report with 13 elements"},
      {Road::text, R"(["R"])", "invalid length 1, expected struct Report with 13 elements"},
      {Road::text, R"(["R","t",null,{}])", "invalid length 4, expected struct Report with 13 elements"},
      {Road::text, R"(["R","t",null,{},["list",[]]])", minimal.c_str()},
      {Road::text, "5", "invalid type: integer `5`, expected struct Report"},
      {Road::text, R"({"name":"R","table":"t","layout":["list",[]]} x)", "trailing characters"},
  };
  check<Report>(cases, std::size(cases));

  // A size that is not finite exists only in memory, and is written as null.
  auto r = json::from_text<Report>(R"({"name":"R","table":"t","layout":["list",[]]})");
  ASSERT_TRUE(r.has_value());
  r->text_pt = TextPoints{std::numeric_limits<double>::infinity()};
  EXPECT_EQ(json::to_text(*r), minimal);
  r->text_pt = TextPoints{1e15};
  EXPECT_NE(json::to_text(*r).find("\"text_pt\":1000000000000000.0,"), std::string::npos) << json::to_text(*r);
  r->text_pt = TextPoints{999999999999999.0};
  EXPECT_NE(json::to_text(*r).find("\"text_pt\":999999999999999,"), std::string::npos);
  EXPECT_EQ(json::byte_count(*r), json::to_text(*r).size());
}

TEST(ReportRecords, ReportRoundTripsAndNeverWritesItsPagePath) {
  Report r;
  r.name = "Sales \"2026\"";
  r.table = "orders";
  r.title = "Sales";
  r.page = Page{Paper::letter, Orientation::landscape, 7.5F};
  layout::Crosstab x;
  x.down = "region";
  x.across = "year";
  x.cell = Total{"qty", Summary::sum, "Qty", Shade::green};
  x.down_inner = {"city"};
  x.more = {Total{"qty", Summary::average, std::nullopt, std::nullopt}};
  x.side_by_side = true;
  x.last_columns = 3;
  x.row_totals = TotalKind::both;
  x.average_label = "Mean";
  x.shade_total_rows = Shade::yellow;
  r.layout = x;
  r.records = records::Saved{"Late"};
  r.found_set = true;
  r.every_record = true;
  r.sort = {SortBy{"city", true}};
  r.parameters = {Parameter{"Which?", "city", Asks::contains}};
  r.text_pt = TextPoints{10.5};
  r.web_template = "/t.html";
  expect_round_trip(r);

  layout::Labels labels{"{a}\n{b}", LabelSheet{3, 10, 66.7F, 25.4F, 12.7F, 4.8F, 3.2F, 0, FillOrder::down}};
  r.layout = labels;
  r.records = ReportRecords{};
  expect_round_trip(r);
  r.layout = layout::Chart{ChartKind::pie, "city", Total{"qty", Summary::count, std::nullopt, std::nullopt}};
  expect_round_trip(r);
  r.layout = layout::Letter{"Dear {Name},"};
  expect_round_trip(r);
  r.layout = layout::Certificate{};
  expect_round_trip(r);

  auto held = json::from_text<Report>(R"({"name":"R","table":"t","layout":["letter","x"],"web_saved_to":"/p.html"})");
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->web_saved_to.path, "/p.html");
  std::string written = json::to_text(*held);
  EXPECT_EQ(written.find("web_saved_to"), std::string::npos);
  EXPECT_FALSE(json::from_text<Report>(written)->web_saved_to.path.has_value());
}

}  // namespace report_records_test
}  // namespace velk::core::report
