// The text forms of dates, times, timestamps and exact decimal amounts, read and written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/value/convert/value_error.hpp"

namespace velk::core::value {

// The date unchanged when it is a real date written YYYY-MM-DD.
std::optional<std::string> read_date_text(std::string_view text);

// The canonical HH:MM:SS of H:M or H:M:S (each part digits, perhaps "+" first).
std::optional<std::string> read_time_text(std::string_view text);

// An exact decimal amount as the integer of the amount times 10^scale; the refusals name
// `field`. White space around the amount is ignored; nothing is rounded.
velk::Expected<std::int64_t, ValueError> read_decimal_text(std::string_view text, std::uint8_t scale,
                                                           std::string_view field);

// The canonical text of a scaled integer: 5 at scale 2 is "0.05", -1234 is "-12.34".
std::string decimal_text(std::int64_t scaled, std::uint8_t scale);

// Where a timestamp's text splits into date and time: the first " " or "T".
std::size_t timestamp_split(std::string_view text);

}  // namespace velk::core::value
