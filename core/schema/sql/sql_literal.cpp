// A stored value written as an SQL literal.
#include "core/schema/sql/sql_literal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::schema {
namespace {

// The shortest digits that read back as the same number: as a decimal with at least one digit
// after the point between 1e-4 and 1e16, in exponent form ("1.5e-5", "1e16") outside.
std::string real_literal(double d) {
  if (std::isnan(d)) return "NULL";
  if (std::isinf(d)) return d < 0 ? "-9e999" : "9e999";
  if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
  std::array<char, 64> buffer{};
  const double size = std::fabs(d);
  if (size >= 1e-4 && size < 1e16) {
    // The shortest scientific digits, laid out as a decimal; fixed notation alone is not shortest.
    auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), size, std::chars_format::scientific);
    std::string sci(buffer.data(), r.ptr);
    const auto e = sci.find('e');
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string out;
    if (exponent < 0) {
      out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
      const auto point = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= point) digits.append(point - digits.size(), '0');
      out = digits.substr(0, point) + "." + (digits.size() > point ? digits.substr(point) : "0");
    }
    return (d < 0 ? "-" : "") + out;
  }
  auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d, std::chars_format::scientific);
  std::string sci(buffer.data(), r.ptr);
  const auto e = sci.find('e');
  std::string exponent = sci.substr(e + 1);
  const bool negative = exponent.front() == '-';
  if (exponent.front() == '+' || negative) exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return sci.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

struct Writer {
  std::optional<std::string> operator()(const SqlNull&) const { return "NULL"; }
  std::optional<std::string> operator()(std::int64_t i) const { return std::to_string(i); }
  std::optional<std::string> operator()(double d) const { return real_literal(d); }
  std::optional<std::string> operator()(const std::string& s) const {
    if (s.find('\0') != std::string::npos) return std::nullopt;
    return quote_literal(s);
  }
  std::optional<std::string> operator()(const SqlBlob&) const { return "NULL"; }
};

}  // namespace

std::optional<std::string> sql_literal(const SqlValue& value) { return std::visit(Writer{}, value); }

}  // namespace velk::core::schema
