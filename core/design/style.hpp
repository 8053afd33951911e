// Style and SavedStyle: a named text style.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::design {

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

constexpr auto describe(json::For<Align>) { return json::names<Align>("Align", "left", "center", "right"); }

// All six keys are always written, defaults included.
constexpr auto describe(json::For<Style>) {
  namespace j = json;
  return j::record("Style", j::member("name", &Style::name), j::member("size_pt", &Style::size_pt),
                   j::member("bold", &Style::bold, j::defaulted), j::member("italic", &Style::italic, j::defaulted),
                   j::member("align", &Style::align, j::defaulted), j::member("color", &Style::color, j::defaulted));
}

constexpr auto describe(json::For<SavedStyle>) {
  namespace j = json;
  return j::record("SavedStyle", j::member("style", &SavedStyle::style),
                   j::member("created_at", &SavedStyle::created_at), j::member("updated_at", &SavedStyle::updated_at));
}

}  // namespace velk::core::design

namespace velk::core::json {

// Plain names: buffered content may not give them by position.
template <>
struct Codec<design::Align> : StrictNamesCodec<design::Align> {};

}  // namespace velk::core::json
