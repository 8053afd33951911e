// Reading a probe object from JSON text: a few keys are looked at, every other key is read over.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/json/json.hpp"

namespace velk::core::json {

// `on_key(slot, road)` reads the value of the probed key keys[slot]; keys not probed are skipped
// unread, and a probed key given twice refuses the probe.
template <std::size_t N, class OnKey>
bool read_probe_object(TextRoad::Obj& obj, const std::array<std::string_view, N>& keys, OnKey on_key) {
  std::array<bool, N> seen{};
  for (;;) {
    std::string_view key;
    int more = obj.next(key);
    if (more < 0) return false;
    if (more == 0) break;
    std::size_t slot = N;
    for (std::size_t i = 0; i < N; ++i) {
      if (keys[i] == key) slot = i;
    }
    if (slot == N) {
      if (!obj.skip()) return false;
      continue;
    }
    if (seen[slot]) return obj.rd->fail_here(duplicate_field(keys[slot]));
    seen[slot] = true;
    TextRoad v;
    if (!obj.value(v) || !on_key(slot, v)) return false;
  }
  return obj.close();
}

// The array form of a probe: its elements stand for the probed keys in order; fewer leave the
// rest unset, more refuse the probe.
template <std::size_t N, class OnKey>
bool read_probe_array(TextRoad::Seq& seq, OnKey on_key) {
  for (std::size_t slot = 0; slot < N; ++slot) {
    TextRoad e;
    int more = seq.next(e);
    if (more < 0) return false;
    if (more == 0) break;
    if (!on_key(slot, e)) return false;
  }
  return seq.close();
}

}  // namespace velk::core::json
