// Debug texts of macro steps, their targets and the kinds of history entries, as a diagnostic shows them.
#include <gtest/gtest.h>

#include "core/data/history/history.hpp"
#include "core/json/debug_text.hpp"
#include "core/macro/step.hpp"

namespace velk::core::macro {
namespace step_debug_text_test {

using json::debug_text;

TEST(StepDebugText, EveryKindByItsNameWithItsMembers) {
  struct Case {
    Step step;
    std::string text;
  };
  const std::vector<Case> cases{
      {step::ShowForm{"Card", std::nullopt}, R"(ShowForm { form: Some("Card"), grid: None })"},
      {step::GoToRecord{GoTo::first}, "GoToRecord { which: First }"},
      {step::GoToRecord{GoTo::new_record}, "GoToRecord { which: New }"},
      {step::RunFind{"Late"}, R"(RunFind { name: "Late" })"},
      {step::ShowAll{}, "ShowAll"},
      {step::SortBy{"city", true}, R"(SortBy { field: "city", descending: true })"},
      {step::PreviewReport{"Sales"}, R"(PreviewReport { name: "Sales" })"},
      {step::SetField{"qty", "qty + 1"}, R"(SetField { field: "qty", formula: "qty + 1" })"},
      {step::OpenLink{"url"}, R"(OpenLink { formula: "url" })"},
      {step::DeleteRecord{}, "DeleteRecord"},
      {step::ExportRecords{WebPageExport{"Sales", "/tmp/s.html"}},
       R"(ExportRecords { web_page: Some(WebPageExport { report: "Sales", path: "/tmp/s.html" }) })"},
      {step::ExportRecords{}, "ExportRecords { web_page: None }"},
      {step::OnlyIf{"qty > 1", {}}, R"(OnlyIf { when: "qty > 1", variable_step: None })"},
      {step::OnlyIf{"a", Step{step::OnlyIf{"b", Step{step::SaveRecord{}}}}},
       R"(OnlyIf { when: "a", variable_step: Some(OnlyIf { when: "b", variable_step: Some(SaveRecord) }) })"},
      {step::FillField{"f", "1"}, R"(FillField { field: "f", formula: "1" })"},
      {step::RunMacro{"Tidy"}, R"(RunMacro { name: "Tidy" })"},
      {step::SaveRecord{}, "SaveRecord"},
      {step::ShowRelated{"Orders", std::nullopt}, R"(ShowRelated { relationship: "Orders", form: None })"},
      {step::PrintReport{"Sales"}, R"(PrintReport { name: "Sales" })"},
      {step::ShowMessage{"\"Hi\""}, R"(ShowMessage { formula: "\"Hi\"" })"},
      {step::GoToField{"name"}, R"(GoToField { field: "name" })"},
      {step::OpenSummary{"Totals"}, R"(OpenSummary { name: "Totals" })"},
      {step::DuplicateRecord{}, "DuplicateRecord"},
      {step::RunMacroIf{"x", "A", "B"}, R"(RunMacroIf { when: "x", then: "A", otherwise: Some("B") })"},
      {step::ForEachRecord{"Each"}, R"(ForEachRecord { name: "Each" })"},
      {step::FindAgain{}, "FindAgain"},
      {step::OpenTable{"t", std::nullopt, "Late", std::nullopt},
       R"(OpenTable { table: "t", form: None, find: Some("Late"), app: None })"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_text(c.step), c.text);
  for (const auto& [which, text] : std::vector<std::pair<GoTo, std::string>>{{GoTo::first, "First"},
                                                                             {GoTo::previous, "Previous"},
                                                                             {GoTo::next, "Next"},
                                                                             {GoTo::last, "Last"},
                                                                             {GoTo::new_record, "New"}}) {
    EXPECT_EQ(debug_text(which), text);
  }
  for (const auto& [kind, text] :
       std::vector<std::pair<data::ChangeKind, std::string>>{{data::ChangeKind::added, "Added"},
                                                             {data::ChangeKind::changed, "Changed"},
                                                             {data::ChangeKind::deleted, "Deleted"},
                                                             {data::ChangeKind::restored, "Restored"}}) {
    EXPECT_EQ(debug_text(kind), text);
  }
}

}  // namespace step_debug_text_test
}  // namespace velk::core::macro
