// ListFrom and ListWhen: a choice list drawn from the records of a table.
#pragma once

#include <optional>
#include <string>

#include "core/value/value.hpp"

namespace velk::core {

struct ListWhen {
  std::string field;
  Value value;
  bool operator==(const ListWhen&) const = default;
};

struct ListFrom {
  std::string table;
  std::string field;
  std::optional<ListWhen> when{};
  std::optional<std::string> order_by{};
  bool only = false;  // only values on the list are accepted
  bool operator==(const ListFrom&) const = default;
};

}  // namespace velk::core
