// The JSON forms of ListFrom and ListWhen: a choice list drawn from the records of a table.
#pragma once

#include "core/design/list_from.hpp"
#include "core/json/json.hpp"
#include "core/value/value_json.hpp"

namespace velk::core {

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
