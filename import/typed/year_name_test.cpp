// Column names that name a year, and year columns of a delimited file.
#include "import/typed/year_name.hpp"

#include <gtest/gtest.h>

#include "import/typed/column_guess.hpp"

namespace velk::import {
namespace year_name_test {

TEST(YearName, SplitsNamesIntoWordsInAnyLanguage) {
  struct Case {
    const char* name;
    bool year;
  };
  const Case cases[] = {
      {"FiscalYear", true},  {"YEAR", true},         {"Birth_Yr", true},
      {"fy2024", true},      {"Año", true},          {"Jahr der Gründung", true},
      {"année", true},       {"OrderYear", true},    {"year2", true},
      {"Rok wydania", true}, {"fiscalyear", true},   {"geburtsjahr", true},
      {"taxyr", true},       {"出生年", true},       {"年度", true},
      {"έτος", true},        {"Years", false},       {"Yearly", false},
      {"yrs", false},        {"Anniversary", false}, {"YEARS", false},
      {"yy", false},         {"ΈΤΟΣ", false},        {"", false},
      {"Customer", false},   {"year-end", true},     {"2024year", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_year_name(c.name), c.year) << c.name;
}

TEST(YearName, AYearColumnHoldsOnlyYearsFrom1900To2100) {
  const TextRows years = {{"1999"}, {"2005"}, {""}};
  EXPECT_TRUE(is_year_column("Year", years, 0));
  const TextRows early = {{"1999"}, {"1850"}};
  EXPECT_FALSE(is_year_column("Year", early, 0));
  const TextRows negative = {{"-2000"}};
  EXPECT_FALSE(is_year_column("Year", negative, 0));
  const TextRows empty = {{""}, {}};
  EXPECT_FALSE(is_year_column("Year", empty, 0));
  EXPECT_FALSE(is_year_column("Customer", years, 0));
}

}  // namespace year_name_test
}  // namespace velk::import
