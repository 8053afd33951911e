// The least of a field's type that value typing reads: its kind, a text's maximum length, a
// decimal's scale and currency. A stand-in until the field type records exist; they keep these
// names, so switching is a change of include.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk::core {

enum class FieldKind : std::uint8_t { text, memo, integer, number, decimal, boolean, date, time, timestamp };

inline constexpr std::array<std::string_view, 9> field_kind_names{
    "text", "memo", "integer", "number", "decimal", "boolean", "date", "time", "timestamp"};

constexpr std::string_view field_kind_name(FieldKind kind) {
  return field_kind_names[static_cast<std::size_t>(kind)];
}

struct Currency {
  std::string symbol;
  bool after = false;        // the symbol follows the amount
  std::uint8_t places = 2;   // decimal places shown
  bool brackets = false;     // negative amounts in brackets
  bool operator==(const Currency&) const = default;
};

struct FieldType {
  FieldKind kind = FieldKind::text;
  std::optional<std::uint32_t> max_len;  // text only: characters
  std::uint8_t scale = 0;                // decimal only: decimal places stored
  std::optional<Currency> currency;      // decimal only

  static FieldType of(FieldKind kind) { return FieldType{kind, std::nullopt, 0, std::nullopt}; }
  static FieldType text(std::optional<std::uint32_t> max_len = std::nullopt) {
    return FieldType{FieldKind::text, max_len, 0, std::nullopt};
  }
  static FieldType decimal(std::uint8_t scale, std::optional<Currency> currency = std::nullopt) {
    return FieldType{FieldKind::decimal, std::nullopt, scale, std::move(currency)};
  }
  bool operator==(const FieldType&) const = default;
};

}  // namespace velk::core
