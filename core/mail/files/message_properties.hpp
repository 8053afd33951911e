// Typed values read out of a message file's fixed-length properties: code pages and times.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// One fixed-length property entry: its type and its 8-byte value field, little-endian.
struct MessageProperty {
  std::uint16_t type = 0;
  std::array<std::uint8_t, 8> value{};
};

// Keyed by the 16-bit property id.
using MessageProperties = std::map<std::uint16_t, MessageProperty>;

inline constexpr std::uint16_t property_type_long = 0x0003;
inline constexpr std::uint16_t property_type_time = 0x0040;

// A date and time in UTC, without an offset.
struct MessageTime {
  std::chrono::year_month_day day;
  std::chrono::seconds time_of_day{0};  // 0 to 86,399
  std::uint32_t nanoseconds = 0;        // a multiple of 100
  bool operator==(const MessageTime&) const = default;
};

// The 32-bit integer of a property of the integer type; none when missing or of another type.
std::optional<std::int32_t> message_long_property(const MessageProperties& properties, std::uint16_t id);

// The time of a property of the time type (100-nanosecond intervals since 1601-01-01 UTC); none
// when missing, of another type, zero, or on a day beyond the years 1 to 9999.
std::optional<MessageTime> message_time_property(const MessageProperties& properties, std::uint16_t id);

}  // namespace velk::core::mail
