// Whether a record's writer always writes a key. A sharing host tells a desk of an older version
// by the keys its request lacks, so every key such a probe looks at must be one this program's
// writer never leaves out, null, false or [] included: were it left out when empty, a current
// desk's cleared value would read as "not known to this desk" and the stored one would come back.
// The probes check this at compile time against the record's own descriptor:
//
//   static_assert(json::always_written<Macro>("key"));
//   static_assert(json::always_written_in<Step>("show_form", "grid"));
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/json/describe.hpp"

namespace velk::core::json {

// One key a probe looks at, in the variant `alt` of its record (empty for a plain record).
struct ProbedKey {
  std::string_view alt;
  std::string_view key;
};

namespace written_detail {

template <class Tuple>
constexpr bool among_members(const Tuple& members, std::string_view key) {
  return apply_pack(
      [&](const auto&... m) { return ((m.name == key && (m.bits & omit_default_bit) == 0) || ... || false); }, members);
}

template <class A>
constexpr bool in_alt(const A& a, std::string_view alt, std::string_view key) {
  if constexpr (requires { a.members; }) {
    return a.name == alt && among_members(a.members, key);
  } else {
    return false;  // a newtype's payload has no keys of its own here
  }
}

}  // namespace written_detail

// A plain record's member `key` exists and is written whatever it holds.
template <class T>
constexpr bool always_written(std::string_view key) {
  return written_detail::among_members(desc_of<T>.members, key);
}

// The member `key` of the tagged variant `alt` of V exists and is written whatever it holds.
template <class V>
constexpr bool always_written_in(std::string_view alt, std::string_view key) {
  return apply_pack([&](const auto&... a) { return (written_detail::in_alt(a, alt, key) || ... || false); },
                    desc_of<V>.alts);
}

// Every key of a probe's table: in its variant when it names one, else in the plain record.
template <class T, std::size_t N>
constexpr bool all_always_written(const std::array<ProbedKey, N>& keys) {
  for (const ProbedKey& k : keys) {
    if constexpr (requires { desc_of<T>.alts; }) {
      if (!always_written_in<T>(k.alt, k.key)) return false;
    } else {
      if (!always_written<T>(k.key)) return false;
    }
  }
  return true;
}

// Every member of a probe record's descriptor, except those named in `not_probed` (its tag, or a
// member that holds a nested probe), is a key the record T (in variant `alt`, when T is tagged)
// always writes.
template <class Probe, class T, std::size_t N = 0>
constexpr bool probe_members_always_written(std::string_view alt,
                                            const std::array<std::string_view, N>& not_probed = {}) {
  return apply_pack(
      [&](const auto&... m) {
        auto one = [&](std::string_view key) {
          for (std::string_view skipped : not_probed) {
            if (skipped == key) return true;
          }
          if constexpr (requires { desc_of<T>.alts; }) {
            return always_written_in<T>(alt, key);
          } else {
            return always_written<T>(key);
          }
        };
        return (one(m.name) && ... && true);
      },
      desc_of<Probe>.members);
}

}  // namespace velk::core::json
