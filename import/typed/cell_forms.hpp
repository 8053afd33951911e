// The forms of cell texts an import recognises: numbers, whole numbers, yes/no words, dates and times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk::import {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Sign, digits with an optional point, an optional exponent; or inf, infinity, nan in any case.
bool is_number_form(std::string_view text);
// Sign and ASCII digits only: the amount an exact decimal may be read from.
bool is_plain_decimal(std::string_view text);
std::optional<std::int64_t> read_integer(std::string_view text);
std::optional<double> read_number(std::string_view text);
// t, f, y, n, yes, no, true, false in any ASCII case.
bool is_boolean_word(std::string_view text);
// The words and also "1" and "0".
std::optional<bool> read_boolean(std::string_view text);
// YYYYMMDD, YYYY-MM-DD or YYYY/MM/DD, a real day, year not 0: "YYYY-MM-DD".
std::optional<std::string> read_date(std::string_view text);
// H:M or H:M:S, hours below 24, minutes below 60, seconds at most 60: "HH:MM:SS".
std::optional<std::string> read_time(std::string_view text);
// A date and a time split at the first "T" or space.
std::optional<std::string> read_timestamp(std::string_view text);

}  // namespace velk::import
