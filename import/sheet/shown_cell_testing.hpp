// A cell as a short text for tables of expected cells in tests: its kind's letter and its text.
#pragma once

#include <string>

#include "import/sheet/sheet_cells.hpp"

namespace velk::import::testing {

inline std::string shown(const SheetCell& c) {
  using Kind = SheetCell::Kind;
  switch (c.kind) {
    case Kind::empty: return "-";
    case Kind::error: return "E " + c.text;
    case Kind::big_whole: return "B " + cell_sample_text(c);
    case Kind::text: return "T " + c.text;
    case Kind::boolean: return c.boolean ? "Y" : "N";
    case Kind::integer: return "I " + std::to_string(c.integer);
    case Kind::number: return "F " + *cell_text(c, core::value::field_type::Memo{});
    case Kind::decimal_text: return "X " + c.text;
    case Kind::date: return "D " + c.text + (c.time ? " " + *c.time : "");
    case Kind::time: return "H " + c.text;
  }
  return "?";
}

}  // namespace velk::import::testing
