// TextStyle, LabelAt and LabelWidth: how a form item's words and label are drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::design {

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

constexpr auto describe(json::For<TextStyle>) {
  return json::names<TextStyle>("TextStyle", "heading", "subheading", "normal");
}

constexpr auto describe(json::For<LabelAt>) { return json::names<LabelAt>("LabelAt", "above", "left", "hidden"); }

// Read from buffered content: "third", "fit", {"third": null}, {"cells": 12}. The bare "cells"
// lacks its count and is refused.
bool read_label_width(json::ContentRoad r, LabelWidth& out);

}  // namespace velk::core::design

namespace velk::core::json {

// Plain names: buffered content may not give them by position.
template <>
struct Codec<design::TextStyle> : StrictNamesCodec<design::TextStyle> {};
template <>
struct Codec<design::LabelAt> : StrictNamesCodec<design::LabelAt> {};

// "third", "fit", or {"cells": count}. Items are always read through buffered content; the
// other roads hold the value whole first and read it the same way.
template <>
struct Codec<design::LabelWidth> {
  template <class W>
  static void write(W& w, const design::LabelWidth& v) {
    if (const auto* cells = std::get_if<design::label_width::Cells>(&v)) {
      w.begin_object();
      w.key("cells");
      w.u64(cells->count);
      w.end_object();
    } else {
      w.string(design::label_width_names[v.index()]);
    }
  }
  template <class R>
  static bool read(R r, design::LabelWidth& out) {
    if constexpr (R::is_content) {
      return design::read_label_width(r.as_held(), out);
    } else {
      Content held;
      if (!r.buffer(held)) return false;
      Failure failure;
      if (design::read_label_width(ContentRoad{&held, &failure}, out)) return true;
      return r.fail(std::move(failure.error.message));
    }
  }
};

}  // namespace velk::core::json
