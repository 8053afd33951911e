// Value: the content of one cell, in the one form it has everywhere in the system.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/namespaces.hpp"

namespace velk::core::value {

// The nine kinds in declaration order; the order is each kind's index on the wire.
enum class ValueKind : std::uint8_t { null, text, integer, number, boolean, decimal, date, time, timestamp };

inline constexpr std::array<std::string_view, 9> value_kind_names{"null",    "text", "integer", "number",   "boolean",
                                                                  "decimal", "date", "time",    "timestamp"};

constexpr std::string_view value_kind_name(ValueKind kind) { return value_kind_names[static_cast<std::size_t>(kind)]; }

// Decimal, date, time and timestamp carry their canonical text ("12.50", "2026-12-15",
// "09:30:00", "2026-12-15 09:30:00"); value typing produces those forms.
class Value {
 public:
  Value() = default;  // the null kind

  static Value null() { return {}; }
  static Value text(std::string s) { return {ValueKind::text, std::move(s)}; }
  static Value integer(std::int64_t i) { return {ValueKind::integer, i}; }
  static Value number(double d) { return {ValueKind::number, d}; }
  static Value boolean(bool b) { return {ValueKind::boolean, b}; }
  static Value decimal(std::string s) { return {ValueKind::decimal, std::move(s)}; }
  static Value date(std::string s) { return {ValueKind::date, std::move(s)}; }
  static Value time(std::string s) { return {ValueKind::time, std::move(s)}; }
  static Value timestamp(std::string s) { return {ValueKind::timestamp, std::move(s)}; }

  ValueKind kind() const { return kind_; }
  bool is_null() const { return kind_ == ValueKind::null; }
  // True for text, decimal, date, time and timestamp: the kinds whose payload is a text.
  bool carries_text() const { return std::holds_alternative<std::string>(payload_); }

  // Accessors for the kind the value holds; calling one for another kind is a programming error.
  const std::string& as_text() const { return std::get<std::string>(payload_); }
  std::int64_t as_integer() const { return std::get<std::int64_t>(payload_); }
  double as_number() const { return std::get<double>(payload_); }
  bool as_boolean() const { return std::get<bool>(payload_); }

  bool operator==(const Value&) const = default;

 private:
  using Payload = std::variant<std::monostate, std::string, std::int64_t, double, bool>;
  Value(ValueKind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  ValueKind kind_ = ValueKind::null;
  Payload payload_;
};

}  // namespace velk::core::value
