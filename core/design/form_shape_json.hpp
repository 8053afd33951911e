// Reading FormShape and ItemShape from a desk's request text: which keys each item carried.
#pragma once

#include "core/design/form_shape.hpp"
#include "core/json/json.hpp"
#include "core/macro/macro_shape_json.hpp"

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
