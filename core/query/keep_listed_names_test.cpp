// Pins are cut to the saved worksheets and reports that still hold their names.
#include "core/query/keep_listed_names.hpp"

#include <gtest/gtest.h>

namespace velk::core::query {
namespace keep_listed_names_test {

using Names = std::vector<std::string>;

TEST(KeepListedNames, KeepsThePinsThatNameASavedDesignInPinOrder) {
  const Names saved_names{"Totals", "By month", "Pay "};
  std::vector<SavedQuery> queries;
  std::vector<SavedReport> reports;
  for (const std::string& name : saved_names) {
    queries.push_back(SavedQuery{name, {}, {}, {}});
    Report report;
    report.name = name;
    reports.push_back(SavedReport{std::move(report), std::nullopt, {}, {}});
  }
  const struct {
    Names pins;
    Names kept;
  } cases[] = {
      {{}, {}},
      {{"By month", "Totals"}, {"By month", "Totals"}},
      // Deleted behind the pins' back, or differing in letter case or blanks: the name is not the design's.
      {{"Gone", "Totals", "totals", "Pay", "Pay "}, {"Totals", "Pay "}},
      {{"Totals", "Totals"}, {"Totals", "Totals"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep_listed_names(c.pins, queries), c.kept) << c.pins.size() << " pins";
    EXPECT_EQ(keep_listed_report_names(c.pins, reports), c.kept) << c.pins.size() << " pins";
  }
  EXPECT_EQ(keep_listed_names({"Totals"}, {}), Names{});
}

}  // namespace keep_listed_names_test
}  // namespace velk::core::query
