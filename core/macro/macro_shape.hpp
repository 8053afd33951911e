// StepShape and MacroShape: which members a desk's step and macro texts carried.
#pragma once

#include <string>
#include <vector>
#include "core/json/json.hpp"

namespace velk::core::macro {

// A flag is set when its key was written at all, whatever its value (null included).
struct StepShape {
  std::string step;  // the kind as written; empty when missing
  bool web_page = false;
  bool form = false;
  bool app = false;
  bool grid = false;
  bool operator==(const StepShape&) const = default;
};

struct MacroShape {
  std::vector<StepShape> steps{};
  bool key = false;
  bool operator==(const MacroShape&) const = default;
};

}  // namespace velk::core::macro

namespace velk::core::json {

// The probes are read from JSON text only and never written. A flag's value is read over unseen.
template <>
struct Codec<macro::StepShape> {
  static bool read(TextRoad r, macro::StepShape& out);
};

template <>
struct Codec<macro::MacroShape> {
  static bool read(TextRoad r, macro::MacroShape& out);
};

}  // namespace velk::core::json
