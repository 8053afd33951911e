// The JSON forms of Rect and Item: "item" first, then the kind's members in declaration order.
#pragma once

#include "core/design/item.hpp"
#include "core/design/item_looks_json.hpp"
#include "core/design/sort_key_seam_json.hpp"
#include "core/json/json.hpp"
#include "core/macro/step_json.hpp"
#include "core/variable/variable_box_json.hpp"

namespace velk::core {

constexpr auto describe(json::For<Rect>) {
  namespace j = json;
  return j::record("Rect", j::member("x", &Rect::x), j::member("y", &Rect::y), j::member("w", &Rect::w),
                   j::member("h", &Rect::h));
}

}  // namespace velk::core

// Item is a std::variant of the kinds, so its descriptor stands beside them for lookup to find.
namespace velk::core::item {

// Every optional key is written (null when absent) so that a host can tell an older desk's
// item by the keys it lacks; `several` (only when true) and a text's `variable` (only when
// present) are the exceptions.
constexpr auto describe(json::For<Item>) {
  namespace j = json;
  return j::internally_tagged<Item>(
      "Item", "item",
      j::alt<Field>("field", j::member("field", &Field::field), j::member("at", &Field::at),
                    j::member("label", &Field::label, j::defaulted), j::member("label_at", &Field::label_at, j::defaulted),
                    j::member("style_name", &Field::style_name, j::defaulted), j::member("via", &Field::via, j::defaulted),
                    j::member("read_only", &Field::read_only, j::defaulted),
                    j::member("label_width", &Field::label_width, j::defaulted),
                    j::member("several", &Field::several, j::omit_default)),
      j::alt<Text>("text", j::member("text", &Text::text), j::member("at", &Text::at),
                   j::member("style", &Text::style, j::defaulted), j::member("style_name", &Text::style_name, j::defaulted),
                   j::member("variable", &Text::variable, j::omit_default)),
      j::alt<Box>("box", j::member("at", &Box::at)),
      j::alt<Related>("related", j::member("relationship", &Related::relationship),
                      j::member("columns", &Related::columns, j::defaulted), j::member("at", &Related::at),
                      j::member("sort", &Related::sort, j::defaulted), j::member("read_only", &Related::read_only, j::defaulted)),
      j::alt<Button>("button", j::member("label", &Button::label), j::member("at", &Button::at),
                     j::member("steps", &Button::steps, j::defaulted)));
}

}  // namespace velk::core::item
