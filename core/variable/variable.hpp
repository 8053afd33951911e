// Variable and VariableUsage: a table's named screen value, and what uses one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/design/form_usage.hpp"
#include "core/json/json.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::variable {

// Only each person's screen holds a variable's value; the database keeps its definition.
struct Variable {
  std::string ident;  // "_var_" and an identifier made from the name
  std::string name;
  FieldType field_type;
  std::optional<Value> starts{};  // left out when absent, never written as null
  bool operator==(const Variable&) const = default;
};

struct VariableUsage {
  std::vector<std::string> forms{};  // forms that show it in a box
  std::vector<ButtonUse> buttons{};  // buttons whose steps use it
  std::vector<std::string> macros{};
  std::vector<std::string> finds{};
  bool operator==(const VariableUsage&) const = default;
};

constexpr auto describe(json::For<Variable>) {
  namespace j = json;
  return j::record("Variable", j::member("ident", &Variable::ident), j::member("name", &Variable::name),
                   j::member("field_type", &Variable::field_type),
                   j::member("starts", &Variable::starts, j::omit_default));
}

constexpr auto describe(json::For<VariableUsage>) {
  namespace j = json;
  return j::record("VariableUsage", j::member("forms", &VariableUsage::forms),
                   j::member("buttons", &VariableUsage::buttons), j::member("macros", &VariableUsage::macros),
                   j::member("finds", &VariableUsage::finds));
}

}  // namespace velk::core::variable
