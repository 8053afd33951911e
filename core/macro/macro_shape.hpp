// StepShape and MacroShape: which members a desk's step and macro texts carried.
#pragma once

#include <string>
#include <vector>

namespace velk::core {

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

}  // namespace velk::core
