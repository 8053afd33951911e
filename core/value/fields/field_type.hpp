// FieldType: the kind of value a field holds, with the options of text and exact amounts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/json/json.hpp"
#include "core/value/fields/currency.hpp"

namespace velk::core::value {

namespace field_type {
struct Text {
  std::optional<std::uint32_t> max_len;  // characters, not bytes; none: no limit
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
  std::uint8_t scale = 0;            // decimal places held exactly
  std::optional<Currency> currency;  // none: a plain exact amount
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

// The alternatives stand in the kinds' index order.
struct FieldType
    : std::variant<field_type::Text, field_type::Memo, field_type::Integer, field_type::Number, field_type::Decimal,
                   field_type::Boolean, field_type::Date, field_type::Time, field_type::Timestamp> {
  using variant::variant;
};

inline constexpr std::array<std::string_view, 9> field_type_kind_names{
    "text", "memo", "integer", "number", "decimal", "boolean", "date", "time", "timestamp"};

// The kind's JSON name, also the stored `type_tag`.
inline std::string_view field_type_kind_name(const FieldType& type) { return field_type_kind_names[type.index()]; }

// Text always writes its limit and a decimal its currency (null when none): a sharing host tells
// an older desk's type by the keys it lacks. In the array form a text takes exactly its limit, a
// decimal its scale and optionally its currency.
constexpr auto describe(json::For<FieldType>) {
  using namespace field_type;
  using json::alt;
  using json::member;
  return json::internally_tagged<FieldType>("FieldType", "kind", alt<Text>("text", member("max_len", &Text::max_len)),
                                            alt<Memo>("memo"), alt<Integer>("integer"), alt<Number>("number"),
                                            alt<Decimal>("decimal", member("scale", &Decimal::scale),
                                                         member("currency", &Decimal::currency, json::defaulted)),
                                            alt<Boolean>("boolean"), alt<Date>("date"), alt<Time>("time"),
                                            alt<Timestamp>("timestamp"));
}

}  // namespace velk::core::value
