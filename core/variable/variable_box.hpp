// VariableBox: a box on a form that shows one of the table's variables.
#pragma once

#include <optional>
#include <string>

#include "core/design/item_looks.hpp"

namespace velk::core {

struct VariableBox {
  std::string ident;                 // the variable's ident ("_var_...")
  std::optional<std::string> label{};  // left out when absent
  LabelAt label_at = LabelAt::above;
  LabelWidth label_width = label_width::Third{};
  bool operator==(const VariableBox&) const = default;
};

}  // namespace velk::core
