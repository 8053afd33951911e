// The payload of a one_of rule: a typed list of values, or a list drawn from a table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/value/value.hpp"

namespace velk::core {

// Narrows the records of the list's table that contribute to the list.
struct ListWhen {
  std::string field;  // ident of a field of the list's table
  Value value;        // the value that field must hold (a null-kind value is a value too)
  bool operator==(const ListWhen&) const = default;
};

// Names the table and field whose distinct values make the list.
struct ListFrom {
  std::string table;
  std::string field;
  std::optional<ListWhen> when;
  std::optional<std::string> order_by;  // ident of the field the list is ordered by, ascending
  bool only = false;                    // true: values off the list are refused
  bool operator==(const ListFrom&) const = default;
};

struct OneOf {
  std::vector<Value> values;
  bool several = false;           // one record may hold several values, one per line
  std::optional<ListFrom> from;   // when present, the list is read from there, not from `values`
  bool operator==(const OneOf&) const = default;
};

}  // namespace velk::core
