// The written form of 32-bit floats: shortest round-trip digits laid out by exponent.
#include "core/json/float32_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/expected.hpp"

namespace velk::core::json {
namespace {

// Shortest round-trip digits and decimal exponent of a finite, non-zero magnitude:
// value = d.ddd x 10^exponent with `digits` = "dddd" (no leading or trailing zeros).
struct Decimal {
  std::array<char, 16> digits{};
  std::size_t count = 0;
  int exponent = 0;
};

Decimal decompose(float magnitude) {
  // Scientific form of the shortest representation: "d[.ddd]e[+-]XX".
  std::array<char, 32> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific);
  velk::ignore(ec, "32 bytes always hold a float in scientific form");
  std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
  Decimal d;
  std::size_t e_pos = text.find('e');
  for (std::size_t i = 0; i < e_pos; ++i) {
    if (text[i] != '.') d.digits[d.count++] = text[i];
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  std::string_view exp_text = text.substr(e_pos + 1);
  bool negative = exp_text.front() == '-';
  if (exp_text.front() == '+' || exp_text.front() == '-') exp_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  d.exponent = negative ? -exponent : exponent;
  return d;
}

template <class Sink>
void lay_out(float value, Sink&& put) {
  if (std::signbit(value)) put("-");
  float magnitude = std::fabs(value);
  if (magnitude == 0.0F) {
    put("0.0");
    return;
  }
  Decimal d = decompose(magnitude);
  std::string_view digits(d.digits.data(), d.count);
  if (d.exponent >= -6 && d.exponent <= 12) {
    if (d.exponent < 0) {
      put("0.");
      for (int i = -1; i > d.exponent; --i) put("0");
      put(digits);
      return;
    }
    auto whole = static_cast<std::size_t>(d.exponent) + 1;
    if (digits.size() <= whole) {
      put(digits);
      for (std::size_t i = digits.size(); i < whole; ++i) put("0");
      put(".0");
    } else {
      put(digits.substr(0, whole));
      put(".");
      put(digits.substr(whole));
    }
    return;
  }
  put(digits.substr(0, 1));
  if (digits.size() > 1) {
    put(".");
    put(digits.substr(1));
  }
  put(d.exponent < 0 ? "e-" : "e+");
  std::array<char, 8> exp{};
  auto [end, ec] = std::to_chars(exp.data(), exp.data() + exp.size(), d.exponent < 0 ? -d.exponent : d.exponent);
  velk::ignore(ec, "8 bytes always hold the exponent of a float");
  put(std::string_view(exp.data(), static_cast<std::size_t>(end - exp.data())));
}

}  // namespace

void append_float32(std::string& out, float value) {
  lay_out(value, [&](std::string_view piece) { out.append(piece); });
}

std::size_t float32_text_size(float value) {
  std::size_t size = 0;
  lay_out(value, [&](std::string_view piece) { size += piece.size(); });
  return size;
}

std::string float32_text(float value) {
  std::string out;
  append_float32(out, value);
  return out;
}

}  // namespace velk::core::json
