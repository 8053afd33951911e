// FormShape and ItemShape: which keys the items of a desk's form carried.
#pragma once

#include <string>
#include <vector>

#include "core/macro/macro_shape.hpp"
#include "core/json/json.hpp"

namespace velk::core {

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

}  // namespace velk::core

namespace velk::core::json {

// Read from JSON text only and never written; a failed probe turns the older-desk filling off.
template <>
struct Codec<ItemShape> {
  static bool read(TextRoad r, ItemShape& out);
};

template <>
struct Codec<FormShape> {
  static bool read(TextRoad r, FormShape& out);
};

}  // namespace velk::core::json
