// The payload of a one_of rule: a typed list of values, or a list drawn from a table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::schema {

// Narrows the records of the list's table that contribute to the list.
struct ListWhen {
  std::string field;  // ident of a field of the list's table
  Value value;        // the value that field must hold (a null-kind value is a value too)
  bool operator==(const ListWhen&) const = default;
};

constexpr auto describe(json::For<ListWhen>) {
  return json::record("ListWhen", json::member("field", &ListWhen::field), json::member("value", &ListWhen::value));
}

// Names the table and field whose distinct values make the list.
struct ListFrom {
  std::string table;
  std::string field;
  std::optional<ListWhen> when{};
  std::optional<std::string> order_by{};  // ident of the field the list is ordered by, ascending
  bool only = false;                      // true: values off the list are refused
  bool operator==(const ListFrom&) const = default;
};

constexpr auto describe(json::For<ListFrom>) {
  return json::record("ListFrom", json::member("table", &ListFrom::table), json::member("field", &ListFrom::field),
                      json::member("when", &ListFrom::when, json::defaulted),
                      json::member("order_by", &ListFrom::order_by, json::defaulted),
                      json::member("only", &ListFrom::only, json::defaulted));
}

// Described as a variant of Rule, beside the tag "rule".
struct OneOf {
  std::vector<Value> values;
  bool several = false;          // one record may hold several values, one per line
  std::optional<ListFrom> from;  // when present, the list is read from there, not from `values`
  bool operator==(const OneOf&) const = default;
};

}  // namespace velk::core::schema
