// Link white space: the trimming and the test every link text gets.
#include "app/text_trim.hpp"

#include "core/json/utf8_char.hpp"
#include "core/value/text/white_space.hpp"

namespace velk::app {
namespace {

// Unicode white space without U+0085 (next line), with U+FEFF (byte-order mark).
bool is_link_space(char32_t c) { return (core::value::is_white_space(c) && c != 0x85) || c == 0xFEFF; }

}  // namespace

std::string_view trim_link_space(std::string_view text) { return core::value::trim_code_points(text, is_link_space); }

bool holds_link_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const core::json::Utf8Char c = core::json::decode_utf8(text, at);
    if (c.valid && is_link_space(c.code_point)) return true;
    at += c.length;
  }
  return false;
}

}  // namespace velk::app
