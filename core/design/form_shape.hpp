// FormShape and ItemShape: which keys the items of a desk's form carried.
#pragma once

#include <string>
#include <vector>

#include "core/macro/macro_shape.hpp"
#include "core/json/json.hpp"

namespace velk::core::design {

// A flag is set when its key was written at all, whatever its value (null included).
struct ItemShape {
  std::string item;  // the kind tag as written; empty when missing
  bool style_name = false;
  bool via = false;
  bool label_width = false;
  bool sort = false;
  bool read_only = false;
  std::vector<StepShape> steps{};
  bool operator==(const ItemShape&) const = default;
};

struct FormShape {
  std::vector<ItemShape> items{};
  bool operator==(const FormShape&) const = default;
};

}  // namespace velk::core::design

namespace velk::core::json {

// Read from JSON text only and never written; a failed probe turns the older-desk filling off.
template <>
struct Codec<design::ItemShape> {
  static bool read(TextRoad r, design::ItemShape& out);
};

template <>
struct Codec<design::FormShape> {
  static bool read(TextRoad r, design::FormShape& out);
};

}  // namespace velk::core::json
