// UTF-8 checks, the lenient reading that turns each invalid sequence into U+FFFD, and trimming.
#include "core/value/text/utf8.hpp"

#include <cstdint>

#include "core/json/well_formed_utf8.hpp"
#include "core/json/utf8_char.hpp"
#include "core/value/text/white_space.hpp"

namespace velk::core::value {

bool is_valid_utf8(std::string_view bytes) { return json::valid_utf8(bytes); }

std::string lossy_utf8(std::string_view bytes) { return json::mended_utf8(bytes); }

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_code_points(std::string_view text, bool (*is_space)(char32_t)) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const json::Utf8Char c = json::decode_utf8(text, begin);
    if (!c.valid || !is_space(c.code_point)) break;
    begin += c.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character; a stray continuation byte stands alone.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    const json::Utf8Char c = json::decode_utf8(text, start);
    if (!c.valid || start + c.length != end || !is_space(c.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view trim_white_space(std::string_view text) { return trim_code_points(text, is_white_space); }

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace velk::core::value
