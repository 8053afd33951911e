// FormOnTable and ButtonUse: a form, or a button on one, that uses a design.
#pragma once

#include <string>

#include "core/json/json.hpp"

namespace velk::core::design {

struct FormOnTable {
  std::string form;
  std::string table;  // the table's display name
  bool operator==(const FormOnTable&) const = default;
};

struct ButtonUse {
  std::string form;
  std::string label;
  bool operator==(const ButtonUse&) const = default;
};

constexpr auto describe(json::For<FormOnTable>) {
  namespace j = json;
  return j::record("FormOnTable", j::member("form", &FormOnTable::form), j::member("table", &FormOnTable::table));
}

constexpr auto describe(json::For<ButtonUse>) {
  namespace j = json;
  return j::record("ButtonUse", j::member("form", &ButtonUse::form), j::member("label", &ButtonUse::label));
}

}  // namespace velk::core::design
