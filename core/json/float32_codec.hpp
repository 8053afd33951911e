// The codec of 32-bit float members (margins and label sizes in millimetres).
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

#include "core/json/codec.hpp"
#include "core/json/float32_text.hpp"

namespace velk::core::json {

// Read from any JSON number as the nearest 32-bit float (one too large becomes infinite); written
// in the float's own shortest layout (15.0, 25.4, 1e+13), null when not finite.
template <>
struct Codec<float> {
  template <class W>
  static void write(W& w, float v) {
    if (!std::isfinite(v)) return w.null();
    if constexpr (requires { w.number_text(std::string_view()); }) {
      std::string text;
      append_float32(text, v);
      w.number_text(text);
    } else {
      // Only the placement of the exponent can differ from the float's own layout here: the
      // digits are the float's shortest ones, read as the double they denote.
      std::string text;
      append_float32(text, v);
      double d = 0;
      std::from_chars(text.data(), text.data() + text.size(), d);
      w.f64(d);
    }
  }
  template <class R>
  static bool read(R r, float& out) {
    Number n;
    if (!r.read_number(n, "f32")) return false;
    out = n.kind == Number::Kind::u64   ? static_cast<float>(n.u)
          : n.kind == Number::Kind::i64 ? static_cast<float>(n.i)
                                        : static_cast<float>(n.f);
    return true;
  }
};

}  // namespace velk::core::json
