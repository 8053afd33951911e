// Style and SavedStyle: a named text style.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk::core {

enum class Align : std::uint8_t { left, center, right };
inline constexpr std::array<std::string_view, 3> align_names{"left", "center", "right"};

struct Style {
  std::string name;
  std::uint8_t size_pt = 0;
  bool bold = false;
  bool italic = false;
  Align align = Align::left;
  std::string color = "#000000";
  bool operator==(const Style&) const = default;
};

struct SavedStyle {
  Style style;
  std::string created_at;
  std::string updated_at;
  bool operator==(const SavedStyle&) const = default;
};

}  // namespace velk::core
