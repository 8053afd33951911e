// FieldDefault: what a field starts out as in a new record.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/json.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::schema {

namespace field_default {
struct Value {
  core::value::Value value;  // the value a new record starts with
  bool operator==(const Value&) const = default;
};
struct Today {  // the local date (date fields)
  bool operator==(const Today&) const = default;
};
struct Now {  // the local time, or date and time, of the moment the record is made
  bool operator==(const Now&) const = default;
};
struct Expression {
  std::string sql;  // what a column default reads back as when it is neither a value nor the clock
  bool operator==(const Expression&) const = default;
};
}  // namespace field_default

struct FieldDefault
    : std::variant<field_default::Value, field_default::Today, field_default::Now, field_default::Expression> {
  using variant::variant;
};

constexpr auto describe(json::For<FieldDefault>) {
  namespace d = field_default;
  using json::alt;
  using json::member;
  return json::internally_tagged<FieldDefault>(
      "FieldDefault", "default", alt<d::Value>("value", member("value", &d::Value::value)), alt<d::Today>("today"),
      alt<d::Now>("now"), alt<d::Expression>("expression", member("sql", &d::Expression::sql)));
}

}  // namespace velk::core::schema
