// FieldDefault: what a field starts out as in a new record.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "core/value/value.hpp"

namespace velk::core {

namespace field_default {
struct Value {
  core::Value value;  // the value a new record starts with
  bool operator==(const Value&) const = default;
};
struct Today { bool operator==(const Today&) const = default; };  // the local date (date fields)
struct Now { bool operator==(const Now&) const = default; };      // the local time or moment
struct Expression {
  std::string sql;  // what the column's default reads back as when it is no value nor the clock
  bool operator==(const Expression&) const = default;
};
}  // namespace field_default

using FieldDefault =
    std::variant<field_default::Value, field_default::Today, field_default::Now, field_default::Expression>;

inline constexpr std::array<std::string_view, 4> field_default_names{"value", "today", "now", "expression"};

}  // namespace velk::core
