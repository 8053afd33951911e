// The JSON form of VariableBox: ident, label (left out when absent), label_at, label_width.
#pragma once

#include "core/design/item_looks_json.hpp"
#include "core/json/json.hpp"
#include "core/variable/variable_box.hpp"

namespace velk::core {

constexpr auto describe(json::For<VariableBox>) {
  namespace j = json;
  return j::record("VariableBox", j::member("ident", &VariableBox::ident),
                   j::member("label", &VariableBox::label, j::omit_default),
                   j::member("label_at", &VariableBox::label_at, j::defaulted),
                   j::member("label_width", &VariableBox::label_width, j::defaulted));
}

}  // namespace velk::core
