// TextStyle, LabelAt and LabelWidth: how a form item's words and label are drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace velk::core {

enum class TextStyle : std::uint8_t { heading, subheading, normal };
inline constexpr std::array<std::string_view, 3> text_style_names{"heading", "subheading", "normal"};

enum class LabelAt : std::uint8_t { above, left, hidden };
inline constexpr std::array<std::string_view, 3> label_at_names{"above", "left", "hidden"};

namespace label_width {
struct Third {
  bool operator==(const Third&) const = default;
};
struct Fit {
  bool operator==(const Fit&) const = default;
};
struct Cells {
  std::uint16_t count = 0;  // grid squares; 0 is kept as 0
  bool operator==(const Cells&) const = default;
};
}  // namespace label_width

using LabelWidth = std::variant<label_width::Third, label_width::Fit, label_width::Cells>;
inline constexpr std::array<std::string_view, 3> label_width_names{"third", "fit", "cells"};

}  // namespace velk::core
