// Debug texts of declared records: names, members in order, enumerations capitalised, secrets hidden.
#include "core/json/debug_text.hpp"

#include <gtest/gtest.h>

#include "core/mail/records/message_reading_records.hpp"
#include "core/people/password_args.hpp"
#include "core/people/sign_in_records.hpp"
#include "core/report/report.hpp"

namespace velk::core::json {
namespace debug_text_test {

using json::debug_text;

TEST(DebugText, ReportRecords) {
  EXPECT_EQ(debug_text(report::Page{}), "Page { paper: A4, orientation: Portrait, margin_mm: 15.0 }");
  EXPECT_EQ(debug_text(report::SortBy{"city", false}), R"(SortBy { field: "city", descending: false })");
  EXPECT_EQ(debug_text(report::Parameter{"Who?", "f", report::Asks::at_least}),
            R"(Parameter { ask: "Who?", field: "f", test: AtLeast })");
  EXPECT_EQ(debug_text(report::Total{"q", report::Summary::sum, std::nullopt, report::Shade::grey}),
            R"(Total { field: "q", summary: Sum, label: None, shade: Some(Grey) })");
  EXPECT_EQ(debug_text(report::ReportRecords{}), "All");
  EXPECT_EQ(debug_text(report::ReportRecords{report::records::Saved{"Late \"x\""}}), R"(Saved("Late \"x\""))");
  EXPECT_EQ(
      debug_text(report::Layout{report::layout::Chart{
          report::ChartKind::bar, "city", report::Total{"q", report::Summary::count, std::nullopt, std::nullopt}}}),
      R"(Chart { kind: Bar, label: "city", cell: Total { field: "q", summary: Count, label: None, shade: None } })");
  auto r = json::from_text<report::Report>(
      R"({"name":"R","table":"t","layout":["letter","x"],"text_pt":12,"web_saved_to":"/p.html"})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(
      debug_text(*r),
      R"(Report { name: "R", table: "t", title: None, page: Page { paper: A4, orientation: Portrait, margin_mm: 15.0 }, )"
      R"(layout: Letter { text: "x" }, records: All, found_set: false, every_record: false, sort: [], parameters: [], )"
      R"(text_pt: Some(12.0), web_template: None, web_saved_to: Some("/p.html") })");
}

TEST(DebugText, PeopleAndMail) {
  EXPECT_EQ(debug_text(people::CreateUserArgs{"ada", "Ada", people::PasswordText("hunter2"), "Clerk"}),
            R"(CreateUserArgs { login: "ada", display_name: "Ada", password: <password>, role: "Clerk" })");
  EXPECT_EQ(debug_text(people::SetOwnPasswordArgs{people::PasswordText("a1"), people::PasswordText("b2")}).find("a1"),
            std::string::npos);
  EXPECT_EQ(debug_text(people::SignIns{{}, false}), "SignIns { entries: [], more: false }");
  EXPECT_EQ(debug_text(mail::MessageFile{"a.eml", mail::Base64Bytes{{1, 255}}}),
            R"(MessageFile { name: "a.eml", bytes: [1, 255] })");
}

}  // namespace debug_text_test
}  // namespace velk::core::json
