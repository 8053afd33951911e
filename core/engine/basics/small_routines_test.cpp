// The small routines: macro scans, name order, codes, counters, report renames, blanks, file names.
#include "core/engine/basics/small_routines.hpp"
#include "core/data/csv/csv_export.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/macro/report_in_steps.hpp"
#include "core/variable/counter_value.hpp"

#include <cerrno>

#include <gtest/gtest.h>

#include "core/value/said/said_build.hpp"

namespace velk::core::engine {
namespace small_routines_test {

Step wrapped(Step inner) {
  step::OnlyIf only{"x > 1", {}};
  only.variable_step = Boxed<Step>(std::move(inner));
  return only;
}

TEST(SmallRoutines, MacroScansLookThroughNestedOnlyIfAndSkipSelfCalls) {
  Form form{"Main", 96, {item::Button{}}, std::nullopt, std::nullopt};
  std::get<item::Button>(form.items[0]).steps.push_back(wrapped(wrapped(step::RunMacro{"Tidy"})));
  Form opener{"Opener", 96, {}, std::string("Tidy"), std::nullopt};
  Form other{"Other", 96, {}, std::string("tidy"), std::nullopt};
  EXPECT_EQ(forms_running_macro({form, opener, other, form}, "Tidy"), (std::vector<std::string>{"Main", "Opener"}));

  Macro self{"Tidy", {step::RunMacro{"Tidy"}}, std::nullopt};
  Macro caller{"Daily", {step::RunMacroIf{"a", "Other", std::string("Tidy")}}, std::nullopt};
  EXPECT_EQ(macros_running_macro({self, caller}, "Tidy"), std::vector<std::string>{"Daily"});
}

TEST(SmallRoutines, OrderNamesAndCodes) {
  EXPECT_LT(order_names("Apple", "apple"), 0);
  EXPECT_LT(order_names("apple", "Banana"), 0);
  EXPECT_EQ(order_names("x", "x"), 0);
  EXPECT_EQ(normalize_code("ab3-x 9é"), "AB3X9");
}

TEST(SmallRoutines, CounterNumbersSaturate) {
  EXPECT_EQ(nth_counter_number(10, 5, 3), 20);
  EXPECT_EQ(nth_counter_number(INT64_MAX - 2, 1, 10), INT64_MAX);
  EXPECT_EQ(nth_counter_number(INT64_MIN + 1, -1, 10), INT64_MIN);
  EXPECT_EQ(nth_counter_number(0, INT64_MAX, 3), INT64_MAX);
}

TEST(SmallRoutines, NthCounterValueSaturatesBeforeItIsWritten) {
  Counter c;
  c.step = 10;
  c.letters = "N";
  c.digits = 3;
  FieldDef text;
  text.field_type = field_type::Text{};
  FieldDef whole;
  whole.field_type = field_type::Integer{};
  EXPECT_EQ(nth_counter_value(c, text, 1, 3), Value::text("N021"));
  EXPECT_EQ(nth_counter_value(c, text, 1, 0), Value::text("N001")) << "no records: the first number";
  EXPECT_EQ(nth_counter_value(c, whole, INT64_MAX - 5, 4), Value::integer(INT64_MAX));
  c.step = -10;
  EXPECT_EQ(nth_counter_value(c, whole, INT64_MIN + 5, 4), Value::integer(INT64_MIN));
}

TEST(SmallRoutines, RenameReportInSteps) {
  Step preview = step::PreviewReport{"Sales"};
  EXPECT_TRUE(rename_report_in_step(preview, "Sales", "Revenue"));
  EXPECT_EQ(preview.as<step::PreviewReport>()->name, "Revenue");
  Step other = step::PrintReport{"sales"};
  EXPECT_FALSE(rename_report_in_step(other, "Sales", "Revenue"));
  Step page = step::ExportRecords{WebPageExport{"Sales", "/tmp/x.html"}};
  EXPECT_TRUE(rename_report_in_step(page, "Sales", "Revenue"));
  Step none = step::ExportRecords{std::nullopt};
  EXPECT_FALSE(rename_report_in_step(none, "Sales", "Revenue"));
}

TEST(SmallRoutines, OriginalFileNames) {
  struct Case {
    const char* name;
    bool outlook;
    const char* want;
  };
  for (const Case& c :
       {Case{"...", false, "message.eml"}, Case{" . .. ", false, " .eml"}, Case{" .note. ", true, "note.msg"},
        Case{"REPORT.MSG", true, "REPORT.MSG"}, Case{"letter.eml", true, "letter.eml.msg"},
        Case{"mail\\inbox/a:b.eml", false, "a_b.eml"}, Case{"folder\\note", false, "note.eml"}}) {
    EXPECT_EQ(original_file_name(c.name, c.outlook), c.want) << c.name;
  }
}

TEST(SmallRoutines, StorageNameCheck) {
  auto field = [](std::string ident, std::string name) {
    FieldDef f;
    f.ident = std::move(ident);
    f.display_name = std::move(name);
    return f;
  };
  std::vector<FieldDef> fields{field("f_name", "Name"), field("f_city", "City")};
  const auto clash = check_storage_name(fields, "f_name", "F_City");
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), CommandError::conflict("a field shown as 'F_City' would be read as the storage name of "
                                                  "'City' in a formula")
                               .with_said(said("rename.storageName", {{"field", "F_City"}, {"other", "City"}})));
  EXPECT_TRUE(check_storage_name(fields, "f_name", "f_name"));
  EXPECT_TRUE(check_storage_name(fields, "f_name", "f_cit\xC3\xBD"));
}

}  // namespace small_routines_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace small_routines_test {

TEST(SmallRoutines, CsvWriteFailedNamesThePathAndTheSystemsReason) {
  for (const int code : {ENOSPC, EACCES, ENOENT}) {
    const std::error_code error(code, std::generic_category());
    const CoreError e = csv_write_failed("/home/ann/out put.csv", error);
    const auto* invalid = e.as<errors::Invalid>();
    ASSERT_NE(invalid, nullptr) << "a failed write is the person's to fix, not an internal fault";
    EXPECT_EQ(e.text(), "writing /home/ann/out put.csv failed: " + error.message());
  }
}

}  // namespace small_routines_test
}  // namespace velk::core::engine
