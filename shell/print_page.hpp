// The page setup a window prints with: the report's paper, its orientation and the margin on every
// side, as the page hands them over before it prints, turned into the values the platform's print
// operation takes. No platform types here, so the mapping is checked without a printer.
#pragma once

#include <string>
#include <string_view>

namespace velk::shell {

// As the page sends it: paper "a4", "letter" or "legal", orientation "portrait" or "landscape",
// the margin in millimetres (0 for a sheet of labels).
struct PrintPage {
  std::string paper;
  std::string orientation;
  double margin_mm = 0;
};

struct PageSetupValues {
  std::string_view paper_name;  // the standard (PWG) name the print system knows the paper by
  double width_mm = 0;          // the paper upright
  double height_mm = 0;
  bool landscape = false;
  double margin_mm = 0;  // the same on all four sides
};

// An unknown paper prints on A4 and any orientation but "landscape" upright, as the page draws them.
// A margin that is not a number, or below 0, is 0; one that would leave no room on the paper is cut
// to leave at least 10 mm across the shorter side.
PageSetupValues page_setup_values(const PrintPage& page);

}  // namespace velk::shell
