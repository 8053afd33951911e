// Numbers as decimal text: the shortest digits that read back as the same double, never exponents.
#include "core/value/text/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace velk::core::value {

std::string shortest_number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // Fixed notation without a precision gives the shortest digits that round-trip; the widest
  // such text (around 5e-324 or 1.8e308) stays well under 400 characters.
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace velk::core::value
