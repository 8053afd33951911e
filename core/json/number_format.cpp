// Double layouts from the shortest round-trip digits that std::to_chars finds.
#include "core/json/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/expected.hpp"

namespace velk::core::json {
namespace {

// Lays out a finite double; `plus` says whether a positive exponent carries its "+".
std::size_t layout(double value, char* out, bool plus) {
  char* o = out;
  if (std::signbit(value)) *o++ = '-';
  double magnitude = std::fabs(value);
  if (magnitude == 0) {
    std::memcpy(o, "0.0", 3);
    return static_cast<std::size_t>(o - out) + 3;
  }
  // Shortest digits in scientific form: "d[.ddd]e(+|-)xx".
  char sci[40];
  auto [end, ec] = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
  velk::ignore(ec, "40 bytes always hold a double in scientific form");
  char digits[20];
  int length = 0;
  const char* p = sci;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[length++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      int int_digits = exponent + 1;
      for (int i = 0; i < int_digits; ++i) *o++ = i < length ? digits[i] : '0';
      *o++ = '.';
      if (length > int_digits) {
        for (int i = int_digits; i < length; ++i) *o++ = digits[i];
      } else {
        *o++ = '0';
      }
    } else {
      *o++ = '0';
      *o++ = '.';
      for (int i = -1; i > exponent; --i) *o++ = '0';
      for (int i = 0; i < length; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (length > 1) {
      *o++ = '.';
      for (int i = 1; i < length; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    if (exponent < 0) {
      *o++ = '-';
    } else if (plus) {
      *o++ = '+';
    }
    auto r = std::to_chars(o, o + 4, exponent < 0 ? -exponent : exponent);
    o = r.ptr;
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace

std::size_t format_double(double value, char* out) { return layout(value, out, true); }

std::string found_double_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[max_double_text];
  return std::string(buf, layout(value, buf, false));
}

}  // namespace velk::core::json
