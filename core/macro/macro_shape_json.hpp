// Reading StepShape and MacroShape from a desk's request text: which members were written.
#pragma once

#include <string_view>

#include "core/json/json.hpp"
#include "core/macro/macro_shape.hpp"

namespace velk::core::json {

// The probes are read from JSON text only and never written. A flag's value is read over unseen.
template <>
struct Codec<StepShape> {
  static bool read(TextRoad r, StepShape& out);
};

template <>
struct Codec<MacroShape> {
  static bool read(TextRoad r, MacroShape& out);
};

}  // namespace velk::core::json
