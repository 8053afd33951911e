// Paths carried as text: bytes that are not UTF-8 stand for themselves in a range of private use.
#include "core/json/path_text.hpp"

#include "core/json/utf8_char.hpp"

namespace velk::core::json {
namespace {

constexpr char32_t byte_base = 0xEF00;
constexpr char32_t first_byte_char = byte_base + 0x80, last_byte_char = byte_base + 0xFF;

// U+EF80 to U+EFFF in UTF-8: EE BE 80 to EE BF BF.
void put_byte_char(unsigned char byte, std::string& out) {
  const char32_t c = byte_base + byte;
  out += static_cast<char>(0xE0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::string path_text(std::string_view native) {
  std::string out;
  out.reserve(native.size());
  for (std::size_t at = 0; at < native.size();) {
    const Utf8Char c = decode_utf8(native, at);
    const bool stands = c.valid && (c.code_point < first_byte_char || c.code_point > last_byte_char);
    if (stands) {
      out.append(native.substr(at, c.length));
    } else {
      for (std::size_t i = 0; i < c.length; ++i) put_byte_char(static_cast<unsigned char>(native[at + i]), out);
    }
    at += c.length;
  }
  return out;
}

std::string path_of_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = decode_utf8(text, at);
    if (c.valid && c.code_point >= first_byte_char && c.code_point <= last_byte_char)
      out += static_cast<char>(c.code_point - byte_base);
    else
      out.append(text.substr(at, c.length));
    at += c.length;
  }
  return out;
}

}  // namespace velk::core::json
