// VariableBox: a box on a form that shows one of the table's variables.
#pragma once

#include <optional>
#include <string>

#include "core/design/item_looks.hpp"
#include "core/json/json.hpp"

namespace velk::core::design {

struct VariableBox {
  std::string ident;                   // the variable's ident ("_var_...")
  std::optional<std::string> label{};  // left out when absent
  LabelAt label_at = LabelAt::above;
  LabelWidth label_width = label_width::Third{};
  bool operator==(const VariableBox&) const = default;
};

constexpr auto describe(json::For<VariableBox>) {
  namespace j = json;
  return j::record("VariableBox", j::member("ident", &VariableBox::ident),
                   j::member("label", &VariableBox::label, j::omit_default),
                   j::member("label_at", &VariableBox::label_at, j::defaulted),
                   j::member("label_width", &VariableBox::label_width, j::defaulted));
}

}  // namespace velk::core::design
