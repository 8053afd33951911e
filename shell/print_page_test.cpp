// The page setup a report's paper, orientation and margin give, for every paper the page offers and
// for papers and margins it should never send.
#include "shell/print_page.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velk::shell {
namespace print_page_test {

TEST(PrintPage, GivesThePaperOrientationAndMarginOfTheReport) {
  struct Case {
    PrintPage page;
    std::string_view paper_name;
    double width_mm, height_mm;
    bool landscape;
    double margin_mm;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{"a4", "portrait", 15}, "iso_a4", 210, 297, false, 15},
      {{"letter", "landscape", 25}, "na_letter", 215.9, 279.4, true, 25},
      {{"legal", "portrait", 0}, "na_legal", 215.9, 355.6, false, 0},
      // A paper the page does not know draws and prints as A4; any other orientation stands upright.
      {{"a3", "sideways", 10}, "iso_a4", 210, 297, false, 10},
      {{"", "", 12.5}, "iso_a4", 210, 297, false, 12.5},
      // Margins that are no length are none; one that leaves no paper keeps 10 mm across.
      {{"a4", "portrait", -3}, "iso_a4", 210, 297, false, 0},
      {{"a4", "portrait", nan}, "iso_a4", 210, 297, false, 0},
      {{"a4", "landscape", 400}, "iso_a4", 210, 297, true, 100},
      {{"letter", "portrait", 1e308 * 10}, "na_letter", 215.9, 279.4, false, 0},
  };
  for (const Case& c : cases) {
    const PageSetupValues v = page_setup_values(c.page);
    SCOPED_TRACE(c.page.paper + " " + c.page.orientation);
    EXPECT_EQ(v.paper_name, c.paper_name);
    EXPECT_DOUBLE_EQ(v.width_mm, c.width_mm);
    EXPECT_DOUBLE_EQ(v.height_mm, c.height_mm);
    EXPECT_EQ(v.landscape, c.landscape);
    EXPECT_DOUBLE_EQ(v.margin_mm, c.margin_mm);
  }
}

}  // namespace print_page_test
}  // namespace velk::shell
