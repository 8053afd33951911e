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
#include "core/macro/step.hpp"
#include "core/variable/variable_box.hpp"
#include "core/design/sort_key_seam.hpp"

namespace velk::core {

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

}  // namespace velk::core
