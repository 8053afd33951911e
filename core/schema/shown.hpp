// Shown: how a field's values are displayed (thousands separator, dates as day, month or year).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velk::core {

// Read leniently: every name but "year" and "month_year" reads as day.
enum class DateShown : std::uint8_t { year, month_year, day };

inline constexpr std::array<std::string_view, 3> date_shown_names{"year", "month_year", "day"};

struct Shown {
  bool separator = true;
  DateShown date = DateShown::day;
  bool operator==(const Shown&) const = default;
  // The plain display, which writers leave out and stored types do not carry.
  bool is_default() const { return separator && date == DateShown::day; }
};

}  // namespace velk::core
