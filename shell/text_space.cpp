// Unicode white-space trimming over UTF-8 texts.
#include "shell/text_space.hpp"

#include <cstdint>
#include <utility>

namespace velk::shell {
namespace {

// The code point at s[i] and its length; a stray byte is one unit of its own.
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto more = [&](std::size_t n) -> std::uint32_t {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + n]) & 0x3F);
  };
  if (b0 < 0x80) return {b0, 1};
  if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size()) return {((b0 & 0x1Fu) << 6) | more(1), 2};
  if ((b0 & 0xF0) == 0xE0 && i + 2 < s.size()) return {((b0 & 0x0Fu) << 12) | (more(1) << 6) | more(2), 3};
  if ((b0 & 0xF8) == 0xF0 && i + 3 < s.size()) {
    return {((b0 & 0x07u) << 18) | (more(1) << 12) | (more(2) << 6) | more(3), 4};
  }
  return {0xFFFD, 1};
}

bool is_unicode_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_link_space(std::uint32_t c) { return (is_unicode_space(c) && c != 0x85) || c == 0xFEFF; }

template <typename Pred>
std::string_view trim_by(std::string_view text, Pred is_space) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [c, n] = code_point_at(text, start);
    if (!is_space(c)) break;
    start += n;
  }
  std::size_t end = start;
  std::size_t kept_end = start;
  while (end < text.size()) {
    auto [c, n] = code_point_at(text, end);
    end += n;
    if (!is_space(c)) kept_end = end;
  }
  return text.substr(start, kept_end - start);
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) { return trim_by(text, is_unicode_space); }
std::string_view trim_link_space(std::string_view text) { return trim_by(text, is_link_space); }

}  // namespace velk::shell
