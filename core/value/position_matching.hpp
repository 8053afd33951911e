// Collectors that walk a range of list positions in ascending order and keep those that meet a
// test; the pairing merges of returned designs and the crosstab build their pairings on them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::value {

// One byte per list position: 0 not matched yet, 1 matched (or marked).
using MatchedFlags = std::vector<std::uint8_t>;

namespace position_matching {
// A position past the end of a list is a caller's fault that must not read on: the run ends.
template <class T>
const T& at(std::span<const T> list, std::uint64_t p) {
  if (p >= list.size()) std::abort();
  return list[p];
}
inline bool flagged(const MatchedFlags& flags, std::uint64_t p) {
  return at(std::span<const std::uint8_t>(flags), p) != 0;
}
inline std::vector<std::uint64_t> kept() {
  std::vector<std::uint64_t> out;
  out.reserve(4);
  return out;
}
}  // namespace position_matching

// Positions of [from, to) of the first list that are not matched and whose key, made by `key_of`,
// equals `wanted` byte for byte; `is_matched` says whether a position already has a partner.
template <class Entry, class IsMatched, class KeyOf>
std::vector<std::uint64_t> unmatched_positions_by_key_s16_2(std::uint64_t from, std::uint64_t to,
                                                            std::span<const Entry> entries, IsMatched is_matched,
                                                            KeyOf key_of, std::string_view wanted) {
  auto out = position_matching::kept();
  for (std::uint64_t p = from; p < to; ++p) {
    const Entry& entry = position_matching::at(entries, p);
    if (is_matched(p)) continue;
    const std::string key = key_of(entry);
    if (key == wanted) out.push_back(p);
  }
  return out;
}

// The same test over the second list, which carries its own matched flags.
template <class Entry, class KeyOf>
std::vector<std::uint64_t> unmatched_positions_by_key_s16_3(std::uint64_t from, std::uint64_t to,
                                                            std::span<const Entry> entries, const MatchedFlags& matched,
                                                            KeyOf key_of, std::string_view wanted) {
  auto out = position_matching::kept();
  for (std::uint64_t p = from; p < to; ++p) {
    const Entry& entry = position_matching::at(entries, p);
    if (position_matching::flagged(matched, p)) continue;
    const std::string key = key_of(entry);
    if (key == wanted) out.push_back(p);
  }
  return out;
}

// Unmatched positions whose optional id equals that of the entry at `wanted` (absent equals absent).
template <class Entry, class IdOf>
std::vector<std::uint64_t> unmatched_positions_same_id(std::uint64_t from, std::uint64_t to,
                                                       std::span<const Entry> entries, const MatchedFlags& matched,
                                                       IdOf id_of, std::uint64_t wanted) {
  const std::optional<std::string> want = id_of(position_matching::at(entries, wanted));
  auto out = position_matching::kept();
  for (std::uint64_t p = from; p < to; ++p) {
    if (position_matching::flagged(matched, p)) continue;
    if (id_of(position_matching::at(entries, p)) == want) out.push_back(p);
  }
  return out;
}

// The items of the pairs whose optional key equals the key at `wanted` of the second list.
template <class Item>
std::vector<Item> items_sharing_key(std::span<const std::pair<std::optional<std::string>, Item>> pairs,
                                    std::span<const std::optional<std::string>> keys, std::uint64_t wanted) {
  const std::optional<std::string>& want = position_matching::at(keys, wanted);
  std::vector<Item> out;
  out.reserve(4);
  for (const auto& [key, item] : pairs) {
    if (key == want) out.push_back(item);
  }
  return out;
}

// Unmatched positions of [from, to) whose entry equals the entry at `wanted` of the same list.
template <class Entry, class Equal>
std::vector<std::uint64_t> unmatched_positions_by_key(std::uint64_t from, std::uint64_t to,
                                                      std::span<const Entry> entries, const MatchedFlags& matched,
                                                      Equal equal, std::uint64_t wanted) {
  const Entry& want = position_matching::at(entries, wanted);
  auto out = position_matching::kept();
  for (std::uint64_t p = from; p < to; ++p) {
    if (!position_matching::flagged(matched, p) && equal(position_matching::at(entries, p), want)) out.push_back(p);
  }
  return out;
}

// Unmatched positions of [from, to) of the second list whose entry equals the first list's entry
// at `wanted`.
template <class First, class Second, class Equal>
std::vector<std::uint64_t> unmatched_positions_by_key_2(std::uint64_t from, std::uint64_t to,
                                                        std::span<const Second> second,
                                                        const MatchedFlags& second_matched,
                                                        std::span<const First> first, Equal equal,
                                                        std::uint64_t wanted) {
  const First& want = position_matching::at(first, wanted);
  auto out = position_matching::kept();
  for (std::uint64_t p = from; p < to; ++p) {
    if (!position_matching::flagged(second_matched, p) && equal(want, position_matching::at(second, p))) {
      out.push_back(p);
    }
  }
  return out;
}

// The given positions whose flag is 0, in the given order.
std::vector<std::uint64_t> unflagged_positions(std::span<const std::uint64_t> positions, const MatchedFlags& flags);

// The positions of [from, to) whose flag is 1.
std::vector<std::uint64_t> marked_positions(std::uint64_t from, std::uint64_t to, const MatchedFlags& flags);

// The positions of [from, to) whose key has exactly `count` parts.
template <class Part>
std::vector<std::uint64_t> positions_with_part_count(std::uint64_t from, std::uint64_t to,
                                                     std::span<const std::vector<Part>> keys, std::size_t count) {
  auto out = position_matching::kept();
  for (std::uint64_t p = from; p < to; ++p) {
    if (position_matching::at(keys, p).size() == count) out.push_back(p);
  }
  return out;
}

// The same over a second list of keys (the columns where the first was the lines).
template <class Part>
std::vector<std::uint64_t> positions_with_part_count_2(std::uint64_t from, std::uint64_t to,
                                                       std::span<const std::vector<Part>> keys, std::size_t count) {
  return positions_with_part_count(from, to, keys, count);
}

}  // namespace velk::core::value
