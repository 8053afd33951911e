// FieldType for the variable and query records: the field type records' own where they are in the
// tree, else a stand-in of the same shape and JSON form ("kind" tag; no currency).
#pragma once

#if __has_include("core/schema/field_type.hpp")
#include "core/schema/field_type.hpp"
#else
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/json/json.hpp"

namespace velk::core {

namespace field_type {
struct Text {
  std::optional<std::uint32_t> max_len{};
  bool operator==(const Text&) const = default;
};
struct Memo {
  bool operator==(const Memo&) const = default;
};
struct Integer {
  bool operator==(const Integer&) const = default;
};
struct Number {
  bool operator==(const Number&) const = default;
};
struct Decimal {
  std::uint8_t scale = 0;
  bool operator==(const Decimal&) const = default;
};
struct Boolean {
  bool operator==(const Boolean&) const = default;
};
struct Date {
  bool operator==(const Date&) const = default;
};
struct Time {
  bool operator==(const Time&) const = default;
};
struct Timestamp {
  bool operator==(const Timestamp&) const = default;
};
}  // namespace field_type

struct FieldType : std::variant<field_type::Text, field_type::Memo, field_type::Integer, field_type::Number,
                                field_type::Decimal, field_type::Boolean, field_type::Date, field_type::Time,
                                field_type::Timestamp> {
  using variant::variant;
};

constexpr auto describe(json::For<FieldType>) {
  using namespace field_type;
  using json::alt;
  using json::member;
  return json::internally_tagged<FieldType>(
      "FieldType", "kind", alt<Text>("text", member("max_len", &Text::max_len)), alt<Memo>("memo"),
      alt<Integer>("integer"), alt<Number>("number"), alt<Decimal>("decimal", member("scale", &Decimal::scale)),
      alt<Boolean>("boolean"), alt<Date>("date"), alt<Time>("time"), alt<Timestamp>("timestamp"));
}

}  // namespace velk::core
#endif
