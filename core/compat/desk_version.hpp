// DeskVersion: the version a desk or a host runs, its text form, and how each side settles the other's.
#pragma once

#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/formats/program_version.hpp"
#include "core/namespaces.hpp"

namespace velk::core::compat {

struct DeskVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend constexpr auto operator<=>(const DeskVersion&, const DeskVersion&) = default;
};

// Three pieces of ASCII digits joined by "."; each must fit in 32 bits. Nothing is trimmed.
std::optional<DeskVersion> parse_desk_version(std::string_view text);
std::string format_desk_version(DeskVersion version);

// This program's version, as a desk announces it to its host and a host to its desks.
DeskVersion own_desk_version();

// The versions the older-desk rules compare with. A command, a member or a notice added since the
// last release names `program`'s next version, which is then added here and raised in
// CMakeLists.txt: a build that still announces the release an office may run could not tell
// itself from it (core/compat/command_since.cpp refuses to build one whose rows name a later
// version than its own).
namespace versions {
inline constexpr DeskVersion v1_4_1{1, 4, 1};
inline constexpr DeskVersion v1_5_0{1, 5, 0};
inline constexpr DeskVersion v1_6_0{1, 6, 0};
inline constexpr DeskVersion v1_7_0{1, 7, 0};
inline constexpr DeskVersion v1_7_1{1, 7, 1};
inline constexpr DeskVersion v1_7_2{1, 7, 2};
inline constexpr DeskVersion v1_7_3{1, 7, 3};
inline constexpr DeskVersion v1_7_4{1, 7, 4};
inline constexpr DeskVersion v1_7_5{1, 7, 5};
inline constexpr DeskVersion v1_7_6{1, 7, 6};
inline constexpr DeskVersion v1_7_7{1, 7, 7};
// This build's own, from the one place the version is written.
inline constexpr DeskVersion program{db::program_version_major, db::program_version_minor, db::program_version_patch};
}  // namespace versions

// The host's reading of a desk's sign-in: a desk that sent none, or one that does not read, is
// taken for 1.6.0, which adapts everything newer than it.
DeskVersion settle_desk_version(const std::optional<std::string>& sent);
// The desk's reading of its host's answer: none, unreadable or below 1.4.1 gives 1.4.1.
DeskVersion settle_host_version(const std::optional<std::string>& sent);

}  // namespace velk::core::compat
