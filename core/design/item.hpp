// Item: one thing placed on a form, in five kinds.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/design/item_looks.hpp"
#include "core/design/rect.hpp"
#include "core/design/variable_box.hpp"
#include "core/json/json.hpp"
#include "core/macro/step.hpp"
#include "core/schema/tables/sort_key.hpp"

namespace velk::core::design {

namespace item {
struct Field {
  std::string field;  // a field of the form's table, or with `via` of the related table
  Rect at;
  std::optional<std::string> label{};  // none: the field's own display name
  LabelAt label_at = LabelAt::above;
  std::optional<std::string> style_name{};
  std::optional<std::string> via{};  // the relationship through which the field is reached
  bool read_only = false;
  LabelWidth label_width = label_width::Third{};
  bool several = false;  // written only when true
  bool operator==(const Field&) const = default;
};
struct Text {
  std::string text;
  Rect at;
  TextStyle style = TextStyle::normal;
  std::optional<std::string> style_name{};
  std::optional<VariableBox> variable{};  // left out when absent
  bool operator==(const Text&) const = default;
};
struct Box {
  Rect at;
  bool operator==(const Box&) const = default;
};
struct Related {
  std::string relationship;
  std::vector<std::string> columns{};
  Rect at;
  std::optional<SortKey> sort{};
  bool read_only = false;
  bool operator==(const Related&) const = default;
};
struct Button {
  std::string label;
  Rect at;
  std::vector<Step> steps{};
  bool operator==(const Button&) const = default;
};
}  // namespace item

using Item = std::variant<item::Field, item::Text, item::Box, item::Related, item::Button>;
inline constexpr std::array<std::string_view, 5> item_kind_names{"field", "text", "box", "related", "button"};

}  // namespace velk::core::design

namespace velk::core::design::item {

// Every optional key is written (null when absent) so that a host can tell an older desk's
// item by the keys it lacks; `several` (only when true) and a text's `variable` (only when
// present) are the exceptions.
constexpr auto describe(json::For<Item>) {
  namespace j = json;
  return j::internally_tagged<Item>(
      "Item", "item",
      j::alt<Field>(
          "field", j::member("field", &Field::field), j::member("at", &Field::at),
          j::member("label", &Field::label, j::defaulted), j::member("label_at", &Field::label_at, j::defaulted),
          j::member("style_name", &Field::style_name, j::defaulted), j::member("via", &Field::via, j::defaulted),
          j::member("read_only", &Field::read_only, j::defaulted),
          j::member("label_width", &Field::label_width, j::defaulted),
          j::member("several", &Field::several, j::omit_default)),
      j::alt<Text>("text", j::member("text", &Text::text), j::member("at", &Text::at),
                   j::member("style", &Text::style, j::defaulted),
                   j::member("style_name", &Text::style_name, j::defaulted),
                   j::member("variable", &Text::variable, j::omit_default)),
      j::alt<Box>("box", j::member("at", &Box::at)),
      j::alt<Related>("related", j::member("relationship", &Related::relationship),
                      j::member("columns", &Related::columns, j::defaulted), j::member("at", &Related::at),
                      j::member("sort", &Related::sort, j::defaulted),
                      j::member("read_only", &Related::read_only, j::defaulted)),
      j::alt<Button>("button", j::member("label", &Button::label), j::member("at", &Button::at),
                     j::member("steps", &Button::steps, j::defaulted)));
}

}  // namespace velk::core::design::item
