// The report checks against a table: each refusal with its key or plain text, and the shaping.
#include "core/report/runs/check_report.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::report {
namespace check_report_test {

FieldDef field(std::string ident, FieldType type) {
  FieldDef f;
  f.ident = ident;
  f.display_name = "The " + ident;
  f.field_type = type;
  return f;
}

TableDef sales() {
  TableDef t;
  t.ident = "t_sales";
  t.display_name = "Sales";
  t.fields = {field("region", field_type::Text{}), field("amount", field_type::Integer{}),
              field("note", field_type::Memo{}),   field("paid", field_type::Boolean{}),
              field("day", field_type::Date{}),    field("month", field_type::Text{})};
  return t;
}

Report report_of(const std::string& layout, const std::string& more = "") {
  const std::string text = R"({"name":" R ","table":"t_sales","layout":)" + layout + more + "}";
  auto r = json::from_text<Report>(text);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
  return r ? *r : Report{};
}

// The key of a keyed refusal, "(plain) text" of a plain one, "" for success.
std::string outcome(velk::Expected<void, CoreError> r) {
  if (r) return "";
  CommandError e = to_command_error(r.error());
  const Said* s = error_said(e);
  return s ? s->key : "(plain) " + r.error().text();
}

std::string list_of(const std::string& columns, const std::string& rest = R"("group_by":null,"totals":[])") {
  return R"({"layout":"list","columns":)" + columns + "," + rest + "}";
}
std::string crosstab_of(const std::string& extra) {
  return R"({"layout":"crosstab","down":"region","across":"month","cell":{"field":"amount","summary":"sum","label":null},)"
         R"("down_inner":[],"across_inner":[],"subtotals":true)" +
         extra + "}";
}
std::string sheet_of(const std::string& c, const std::string& r, const std::string& h, const std::string& gy) {
  return R"({"layout":"labels","text":"{region}","sheet":{"columns":)" + c + R"(,"rows":)" + r +
         R"(,"label_w_mm":60,"label_h_mm":)" + h + R"(,"margin_top_mm":0,"margin_left_mm":0,"gap_x_mm":0,"gap_y_mm":)" +
         gy + "}}";
}
const std::string one_column = list_of(R"([{"field":"region","width":3}])");

TEST(CheckReport, EachRefusalInItsOrder) {
  struct Case {
    std::string layout;
    std::string more;
    std::string expected;
  };
  const std::vector<Case> cases{
      {one_column, "", ""},
      {list_of("[]"), "", "design.listNeedsColumn"},
      {list_of(R"([{"field":"region","width":0},{"field":"gone","width":1}])"), "", "design.reportFieldGone"},
      {list_of(R"([{"via":"Nowhere","field":"gone","width":1}])"), "", ""},
      {list_of(R"([{"field":"region","width":1}])", R"("group_by":"gone","totals":[])"), "", "design.reportFieldGone"},
      {list_of(R"([{"field":"region","width":1}])",
               R"("group_by":null,"totals":[{"field":"region","summary":"sum","label":null}])"),
       "", "design.cannotTotal"},
      {list_of(R"([{"field":"region","width":1}])",
               R"("group_by":null,"totals":[{"field":"note","summary":"least","label":null}])"),
       "", "design.cannotTotal"},
      {list_of(
           R"([{"field":"region","width":1}])",
           R"("group_by":null,"totals":[{"field":"day","summary":"greatest","label":null},{"field":"note","summary":"count","label":null}])"),
       "", ""},
      {R"({"layout":"letter","text":" \n "})", "", "design.letterNeedsWording"},
      {R"({"layout":"letter","text":"Dear {nobody}"})", "", ""},
      {sheet_of("3", "0", "20", "0"), "", "design.labelSheetEmpty"},
      {sheet_of("3", "7", "0", "0"), "", "design.labelSheetSizes"},
      {sheet_of("3", "7", "20", "-1"), "", "design.labelSheetSizes"},
      {sheet_of("3", "7", "1001", "0"), "", "design.labelSheetSizes"},
      {sheet_of("3", "7", "1000", "0"), "", ""},
      {R"({"layout":"labels","text":"  ","sheet":{"columns":0,"rows":0,"label_w_mm":0,"label_h_mm":0,"margin_top_mm":0,"margin_left_mm":0}})",
       "", "design.labelNeedsWording"},
      {crosstab_of(R"(,"last_columns":41)"), "", "design.crosstabLastColumns"},
      {crosstab_of(R"(,"last_columns":0)"), "", "design.crosstabLastColumns"},
      {crosstab_of(R"(,"last_columns":40)"), "", ""},
      {R"({"layout":"crosstab","down":"region","across":"month","cell":{"field":"amount","summary":"sum","label":null},"down_inner":[],"across_inner":["day"],"subtotals":true,"last_columns":5})",
       "", "design.crosstabLastNeedsOneLevel"},
      {crosstab_of(
           R"(,"more":[{"field":"amount","summary":"count","label":null},{"field":"amount","summary":"count","label":null},{"field":"amount","summary":"count","label":null},{"field":"amount","summary":"count","label":null},{"field":"amount","summary":"count","label":null},{"field":"amount","summary":"count","label":null},{"field":"amount","summary":"count","label":null},{"field":"amount","summary":"count","label":null}])"),
       "", "design.crosstabTooManyTotals"},
      {R"({"layout":"crosstab","down":"region","across":"month","cell":{"field":"amount","summary":"sum","label":null},"down_inner":["day","paid","note","amount"],"across_inner":[],"subtotals":true})",
       "", "design.crosstabTooDeep"},
      {R"({"layout":"crosstab","down":"region","across":"region","cell":{"field":"amount","summary":"sum","label":null},"down_inner":[],"across_inner":[],"subtotals":true})",
       "", "design.crosstabFieldTwice"},
      {R"({"layout":"crosstab","down":"gone","across":"gone","cell":{"field":"amount","summary":"sum","label":null},"down_inner":[],"across_inner":[],"subtotals":true})",
       "", "design.reportFieldGone"},
      {R"({"layout":"chart","kind":"pie","label":"region","cell":{"field":"day","summary":"greatest","label":null}})",
       "", "design.chartGreatestNotNumber"},
      {R"({"layout":"chart","kind":"bar","label":"region","cell":{"field":"region","summary":"sum","label":null}})", "",
       "design.cannotTotal"},
      {R"({"layout":"chart","kind":"bar","label":"","cell":{"field":"amount","summary":"sum","label":null}})", "",
       "design.reportFieldGone"},
      {one_column, R"(,"sort":[{"field":"gone"}])", "design.reportFieldGone"},
      {one_column,
       R"(,"parameters":[{"ask":"a","field":"region","test":"is"},{"ask":"a","field":"region","test":"is"},{"ask":"a","field":"region","test":"is"},{"ask":"a","field":"region","test":"is"},{"ask":"a","field":"region","test":"is"},{"ask":" ","field":"gone","test":"is"},{"ask":"a","field":"region","test":"is"}])",
       "design.tooManyQuestions"},
      {one_column, R"(,"parameters":[{"ask":"  ","field":"gone","test":"is"}])", "design.questionNeedsWords"},
      {one_column, R"(,"parameters":[{"ask":" Which? ","field":"gone","test":"is"}])", "design.questionFieldGone"},
      {one_column, R"(,"parameters":[{"ask":"More?","field":"paid","test":"more_than"}])",
       "design.questionYesNoOrdered"},
      {one_column, R"(,"parameters":[{"ask":"Has?","field":"amount","test":"contains"}])", "design.questionNotText"},
      {one_column,
       R"(,"parameters":[{"ask":"Has?","field":"note","test":"contains"},{"ask":"Is?","field":"paid","test":"is"}])",
       ""},
  };
  for (const Case& c : cases) {
    Report r = report_of(c.layout, c.more);
    EXPECT_EQ(outcome(check_report(r, sales())), c.expected) << c.layout << c.more;
  }
}

TEST(CheckReport, ShapesTheNameMarginWidthsAndCrosstab) {
  Report r = report_of(list_of(R"([{"field":"region","width":0},{"field":"amount","width":30}])"),
                       R"(,"page":{"margin_mm":80})");
  ASSERT_EQ(outcome(check_report(r, sales())), "");
  EXPECT_EQ(r.name, "R");
  EXPECT_EQ(r.page.margin_mm, 50.0F);
  const auto& columns = std::get<layout::List>(r.layout).columns;
  EXPECT_EQ(columns[0].width, 1);
  EXPECT_EQ(columns[1].width, 12);

  Report low = report_of(one_column, R"(,"page":{"margin_mm":-3})");
  ASSERT_EQ(outcome(check_report(low, sales())), "");
  EXPECT_EQ(low.page.margin_mm, 0.0F);

  Report cross = report_of(crosstab_of(R"(,"row_totals":"total","average_label":"  ")"));
  std::get<layout::Crosstab>(cross.layout).cell.label = "  ";
  ASSERT_EQ(outcome(check_report(cross, sales())), "");
  const auto& tidied = std::get<layout::Crosstab>(cross.layout);
  EXPECT_FALSE(tidied.row_totals);
  EXPECT_FALSE(tidied.average_label);
  EXPECT_FALSE(tidied.cell.label);

  Report blank = report_of(one_column);
  blank.name = " \t ";
  EXPECT_EQ(outcome(check_report(blank, sales())), "design.reportNeedsName");
}

TEST(CheckReport, LastColumnsCountIsGroupedInTheTextOnly) {
  Report r = report_of(crosstab_of(R"(,"last_columns":1200)"));
  auto refused = check_report(r, sales());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "A crosstab can show the last 1 to 40 columns across, not 1,200. Type a number from 1 to 40.");
  const CommandError error = to_command_error(refused.error());
  const Said* s = error_said(error);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(json::to_text(*s), R"({"key":"design.crosstabLastColumns","params":{"count":"1200","most":"40"}})");
}

TEST(CheckReportTextSize, WholePointsInRangeAndNoneOnCertificates) {
  struct Case {
    double pt;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{6, ""},
                                         {24, ""},
                                         {12.5, "design.reportTextSize"},
                                         {30, "design.reportTextSize"},
                                         {5, "design.reportTextSize"}}) {
    Report r = report_of(one_column);
    r.text_pt = TextPoints{c.pt};
    EXPECT_EQ(outcome(check_report_text_size(r)), c.expected) << c.pt;
  }
  Report certificate = report_of(R"({"layout":"certificate","form":{"name":"C","items":[]}})");
  certificate.text_pt = TextPoints{12};
  EXPECT_EQ(outcome(check_report_text_size(certificate)), "design.certificateTextSize");
  certificate.text_pt.reset();
  EXPECT_EQ(outcome(check_report_text_size(certificate)), "");
}

TEST(CheckReport, CertificateFieldThroughARelationshipIsRefused) {
  Report r = report_of(
      R"({"layout":"certificate","form":{"name":"C","items":[{"item":"field","field":"who","at":{"x":0,"y":0,"w":10,"h":2},"via":"Orders"}]}})");
  auto refused = check_report(r, sales());
  EXPECT_EQ(outcome(refused), "design.certificateReach");
  EXPECT_EQ(refused.error().text(),
            "'who' on the certificate 'R' is read through 'Orders', and a certificate prints the fields of its own "
            "table. Put the related field on a form instead.");
}

}  // namespace check_report_test
}  // namespace velk::core::report
