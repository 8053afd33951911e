// The size limits of a crosstab: what passes at the edge, which refusal comes first, and the
// numbers its message carries.
#include "core/report/crosstab/crosstab_limits.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/said/said_json.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::report {
namespace crosstab_limits_test {

// The key and parameters of the refusal, or "passes".
std::string outcome(const CrosstabSize& size) {
  auto columns = check_crosstab_columns(size);
  auto rows = columns ? check_crosstab_rows(size) : columns;
  if (rows) return "passes";
  const CommandError error = to_command_error(rows.error());
  const Said* s = error_said(error);
  return s != nullptr ? json::to_text(*s) : rows.error().text();
}

CrosstabSize sized(std::uint64_t columns, std::uint64_t rows, std::uint64_t totals = 1) {
  CrosstabSize s;
  s.keys_across = columns;
  s.columns = columns;
  s.rows = rows;
  s.totals = totals;
  return s;
}

TEST(CrosstabLimits, EdgesAndTheFirstRefusal) {
  struct Case {
    const char* what;
    CrosstabSize size;
    std::string expected;
  };
  auto two_across = sized(42, 5);
  two_across.across_levels = 2;
  auto two_across_plain = two_across;
  two_across_plain.subtotals = false;
  auto side = sized(20, 5, 3);
  side.side_by_side = true;
  auto under = sized(20, 5, 3);
  auto last_401 = sized(12, 5);
  last_401.keys_across = 401;
  last_401.last = 12;
  auto last_400 = last_401;
  last_400.keys_across = 400;
  auto long_down = sized(3, 10001);
  long_down.down_levels = 2;
  auto tall = sized(3, 5001, 2);
  tall.down_levels = 2;
  auto tall_plain = tall;
  tall_plain.subtotals = false;
  auto tall_one = sized(3, 5001, 1);
  tall_one.down_levels = 2;
  auto many_rows_one_total = sized(40, 600000, 1);
  many_rows_one_total.averages = true;
  auto many_figures = many_rows_one_total;
  many_figures.totals = 2;
  const Case cases[] = {
      {"40 columns", sized(40, 5), "passes"},
      {"41 columns, one level", sized(41, 5),
       R"({"key":"design.crosstabTooWideOne","params":{"count":"41","most":"40"}})"},
      {"two levels across with subtotals", two_across,
       R"({"key":"design.crosstabTooWide","params":{"count":"42","most":"40"}})"},
      {"two levels across without subtotals", two_across_plain,
       R"({"key":"design.crosstabTooWideNoSubtotals","params":{"count":"42","most":"40"}})"},
      {"side by side", side,
       R"({"key":"design.crosstabTooWideSideBySide","params":{"columns":"20","count":"60","most":"40","totals":"3"}})"},
      {"the same one under another", under, "passes"},
      {"last columns over 401 keys", last_401,
       R"({"key":"design.crosstabTooWideInAll","params":{"count":"401","most":"400","shown":"12"}})"},
      {"last columns over 400 keys", last_400, "passes"},
      {"10,001 rows over two levels", long_down,
       R"({"key":"design.crosstabTooLong","params":{"count":"10001","most":"10000"}})"},
      {"5,001 rows of 2 totals", tall,
       R"({"key":"design.crosstabTooTall","params":{"lines":"10002","most":"10000","rows":"5001","totals":"2"}})"},
      {"5,001 rows of 2 totals without subtotals", tall_plain,
       R"({"key":"design.crosstabTooTallNoSubtotals","params":{"lines":"10002","most":"10000","rows":"5001","totals":"2"}})"},
      {"5,001 rows of 1 total", tall_one, "passes"},
      {"600,000 rows down one level, one total", many_rows_one_total, "passes"},
      {"600,000 rows, 2 totals, 40 columns and both row totals", many_figures,
       R"({"key":"design.crosstabTooManyFigures","params":{"columns":"42","count":"50400084","most":"1000000","rows":"600001","totals":"2"}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.size), c.expected) << c.what;
}

TEST(CrosstabLimits, EnglishTextsGroupTheirNumbers) {
  EXPECT_EQ(crosstab_size_refusal(CrosstabSide::down, 10001, true, true).text(),
            "Down the side, this crosstab would have 10,001 rows. A crosstab can have at most 10,000. Remove a level, "
            "untick Subtotals, or choose fewer records.");
  EXPECT_EQ(
      too_many_figures(600001, 42, 2, 50400084).text(),
      "This crosstab would work out 50,400,084 figures: 600,001 rows, times 42 columns, times 2 totals. The total "
      "rows and columns count too. A crosstab can work out at most 1,000,000. Remove a total, choose a field "
      "with fewer values, or choose fewer records.");
  struct Case {
    std::uint64_t n;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "0"}, Case{40, "40"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1234567, "1,234,567"}}) {
    EXPECT_EQ(grouped_number(c.n), c.text);
  }
}

}  // namespace crosstab_limits_test
}  // namespace velk::core::report
