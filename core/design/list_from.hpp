// ListFrom and ListWhen: a choice list drawn from the records of a table.
#pragma once

#include <optional>
#include <string>

#include "core/value/value.hpp"
#include "core/json/json.hpp"
#include "core/value/value_json.hpp"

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


constexpr auto describe(json::For<ListWhen>) {
  namespace j = json;
  return j::record("ListWhen", j::member("field", &ListWhen::field), j::member("value", &ListWhen::value));
}

// All five keys are always written; when and order_by as null when absent.
constexpr auto describe(json::For<ListFrom>) {
  namespace j = json;
  return j::record("ListFrom", j::member("table", &ListFrom::table), j::member("field", &ListFrom::field),
                   j::member("when", &ListFrom::when, j::defaulted),
                   j::member("order_by", &ListFrom::order_by, j::defaulted),
                   j::member("only", &ListFrom::only, j::defaulted));
}

}  // namespace velk::core
