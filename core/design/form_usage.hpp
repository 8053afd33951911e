// FormOnTable and ButtonUse: a form, or a button on one, that uses a design.
#pragma once

#include <string>

namespace velk::core {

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

}  // namespace velk::core
