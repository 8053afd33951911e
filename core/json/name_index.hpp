// Finding a name of a large fixed set (the command kinds) with one hash and one comparison, by a
// table worked out at compile time, instead of comparing it with every name in turn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velk::core::json {

template <std::size_t N>
class NameIndex {
  static_assert(N < 255, "a slot holds the name's position in one byte, 255 meaning none");

 public:
  static constexpr std::size_t slots = 4096;
  static constexpr std::uint8_t empty = 255;
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // The first seed under which no two names share a slot; the names must differ from each other.
  consteval explicit NameIndex(const std::array<std::string_view, N>& names) : names_(names) {
    for (seed_ = 1; !place_all(); ++seed_) {
    }
  }

  // The name's position, or `none` for a text that is none of the names.
  constexpr std::size_t find(std::string_view s) const {
    const std::uint8_t at = table_[slot_of(s, seed_)];
    if (at == empty) return none;
    const std::string_view name = names_[at];
    if (name.size() != s.size()) return none;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (name[i] != s[i]) return none;
    }
    return at;
  }

  constexpr std::uint32_t seed() const { return seed_; }

 private:
  static constexpr std::size_t slot_of(std::string_view s, std::uint32_t seed) {
    std::uint32_t h = 2166136261u ^ (seed * 0x9e3779b9u);
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 16777619u;
    }
    h ^= h >> 15;
    return h & (slots - 1);
  }

  consteval bool place_all() {
    for (auto& slot : table_) slot = empty;
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = slot_of(names_[i], seed_);
      if (table_[at] != empty) return false;
      table_[at] = static_cast<std::uint8_t>(i);
    }
    return true;
  }

  std::array<std::string_view, N> names_{};
  std::array<std::uint8_t, slots> table_{};
  std::uint32_t seed_ = 0;
};

}  // namespace velk::core::json
