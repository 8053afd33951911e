// FieldKind: the bare kind of a FieldType, with the parts of its options that value typing reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/value/fields/field_type.hpp"

namespace velk::core::value {

// In the order of FieldType's alternatives, so a kind is the variant's index.
enum class FieldKind : std::uint8_t { text, memo, integer, number, decimal, boolean, date, time, timestamp };

inline FieldKind field_kind(const FieldType& type) { return static_cast<FieldKind>(type.index()); }

constexpr std::string_view field_kind_name(FieldKind kind) {
  return field_type_kind_names[static_cast<std::size_t>(kind)];
}

// A type of the kind with its options at their defaults (a text without a limit, scale 0).
FieldType field_type_of(FieldKind kind);

// A text's limit; none for other kinds.
inline std::optional<std::uint32_t> text_max_len(const FieldType& type) {
  const auto* text = std::get_if<field_type::Text>(&type);
  return text != nullptr ? text->max_len : std::nullopt;
}

// A decimal's scale; 0 for other kinds.
inline std::uint8_t decimal_scale(const FieldType& type) {
  const auto* decimal = std::get_if<field_type::Decimal>(&type);
  return decimal != nullptr ? decimal->scale : 0;
}

// A decimal's currency, or null.
inline const Currency* decimal_currency(const FieldType& type) {
  const auto* decimal = std::get_if<field_type::Decimal>(&type);
  return decimal != nullptr && decimal->currency ? &*decimal->currency : nullptr;
}

}  // namespace velk::core::value
