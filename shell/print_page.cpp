// The report's paper named as the print system knows it, with its size in millimetres: a paper the
// page does not know prints as A4, a margin that is no length is none, and one too wide leaves 10 mm.
#include "shell/print_page.hpp"

#include <algorithm>
#include <cmath>

namespace velk::shell {
namespace {

struct Paper {
  std::string_view page_name;
  std::string_view paper_name;
  double width_mm;
  double height_mm;
};

constexpr Paper papers[] = {
    {"a4", "iso_a4", 210.0, 297.0},
    {"letter", "na_letter", 215.9, 279.4},
    {"legal", "na_legal", 215.9, 355.6},
};

}  // namespace

PageSetupValues page_setup_values(const PrintPage& page) {
  const Paper* paper = &papers[0];
  for (const Paper& p : papers) {
    if (p.page_name == page.paper) paper = &p;
  }
  const double room = (std::min(paper->width_mm, paper->height_mm) - 10.0) / 2.0;
  const double margin = std::isfinite(page.margin_mm) && page.margin_mm > 0 ? std::min(page.margin_mm, room) : 0.0;
  return PageSetupValues{.paper_name = paper->paper_name,
                         .width_mm = paper->width_mm,
                         .height_mm = paper->height_mm,
                         .landscape = page.orientation == "landscape",
                         .margin_mm = margin};
}

}  // namespace velk::shell
