// The find that the reading, export and fill requests carry.
#pragma once

#include "core/json/debug_text.hpp"
#include "core/json/json.hpp"

namespace velk::core {

// The find records arrive with their own area; until then these requests travel only without a
// find (null or absent), and a find object is refused on reading. When `Find` lands, this stand-in
// and its codec give way to an include of the find's header.
struct PendingFind {
  bool operator==(const PendingFind&) const = default;
};
using Find = PendingFind;

inline constexpr std::string_view find_pending_text = "finds cannot be read or written by this build yet";

}  // namespace velk::core

namespace velk::core::json {

template <>
struct Codec<PendingFind> {
  template <class W>
  static void write(W& w, const PendingFind&) {
    w.fail(find_pending_text);
    w.null();
  }
  template <class R>
  static bool read(R r, PendingFind&) {
    return r.fail(std::string(find_pending_text));
  }
};

template <>
struct DebugText<PendingFind> {
  static void append(std::string& out, const PendingFind&) { out += "Find"; }
};

}  // namespace velk::core::json
