// Reading, writing and settling desk versions.
#include "core/compat/desk_version.hpp"

#include <array>

namespace velk::core::compat {
namespace {

std::optional<std::uint32_t> version_piece(std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<DeskVersion> parse_desk_version(std::string_view text) {
  std::array<std::uint32_t, 3> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == numbers.size()) return std::nullopt;
    auto number = version_piece(piece);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != numbers.size()) return std::nullopt;
  return DeskVersion{numbers[0], numbers[1], numbers[2]};
}

std::string format_desk_version(DeskVersion version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

DeskVersion own_desk_version() { return versions::program; }

DeskVersion settle_desk_version(const std::optional<std::string>& sent) {
  if (!sent) return versions::v1_6_0;
  return parse_desk_version(*sent).value_or(versions::v1_6_0);
}

DeskVersion settle_host_version(const std::optional<std::string>& sent) {
  if (!sent) return versions::v1_4_1;
  auto parsed = parse_desk_version(*sent);
  if (!parsed || *parsed < versions::v1_4_1) return versions::v1_4_1;
  return *parsed;
}

}  // namespace velk::core::compat
