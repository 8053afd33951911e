// A unit enumeration that buffered content may not give by position: only tags take positions,
// a plain enumeration's value is a name ("string or map").
#pragma once

#include <cstdint>
#include <variant>

#include "core/json/json.hpp"

namespace velk::core::json {

// Specialise Codec<E> with this for a described unit enumeration E.
template <class E>
struct StrictNamesCodec {
  template <class W>
  static void write(W& w, const E& v) {
    write_described(w, v, desc_of<E>);
  }
  template <class R>
  static bool read(R r, E& out) {
    if constexpr (R::is_content) {
      if (std::holds_alternative<std::uint64_t>(r.node->node)) return r.invalid_type("string or map");
    }
    return read_described(r, out, desc_of<E>);
  }
};

}  // namespace velk::core::json
