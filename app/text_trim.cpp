// Trimming of Unicode white space at both ends of a UTF-8 text.
#include "app/text_trim.hpp"

#include <cstdint>

namespace velk::app {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point that starts at `at` and its length; a malformed byte counts as itself and is
// never white space.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t at) {
  auto b = static_cast<unsigned char>(s[at]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || at + len > s.size()) return {0xFFFD, 1};
  char32_t c = len == 1 ? b : b & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    auto cont = static_cast<unsigned char>(s[at + i]);
    if ((cont >> 6) != 0x2) return {0xFFFD, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, len};
}

// Link white space: Unicode white space without U+0085 (next line), with U+FEFF (byte-order mark).
bool is_link_space(char32_t c) { return (is_white_space(c) && c != 0x85) || c == 0xFEFF; }

template <class IsSpace>
std::string_view trim_by(std::string_view text, IsSpace is_space) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [c, len] = decode_at(text, begin);
    if (!is_space(c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) >> 6) == 0x2) --start;
    auto [c, len] = decode_at(text, start);
    if (start + len != end || !is_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) { return trim_by(text, is_white_space); }

std::string_view trim_link_space(std::string_view text) { return trim_by(text, is_link_space); }

bool holds_link_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto [c, len] = decode_at(text, at);
    if (is_link_space(c)) return true;
    at += len;
  }
  return false;
}

}  // namespace velk::app
