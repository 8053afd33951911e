// Decoding the formula text and the white-space, letter and digit classes of its names.
#include "core/formula/code_points.hpp"

#include <unicode/uchar.h>

#include "core/value/text/utf8.hpp"

namespace velk::core::formula {

std::u32string formula_code_points(std::string_view text) {
  const std::string valid = lossy_utf8(text);
  std::u32string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const auto b0 = static_cast<unsigned char>(valid[i]);
    const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += n;
  }
  return out;
}

// A fixed list rather than a library class, so the page's copy can hold the very same list.
bool is_formula_space(char32_t c) {
  return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }
// General category N (Nd, Nl, No).
bool is_numeric_char(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }
}  // namespace

bool is_name_start(char32_t c) { return is_ascii_letter(c) || c == '_' || (c > 0xA9 && is_alphabetic(c)); }

bool is_name_part(char32_t c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' ||
         (c > 0x7F && (is_alphabetic(c) || is_numeric_char(c)));
}

}  // namespace velk::core::formula
