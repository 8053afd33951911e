// Numbers of a crosstab run: row magnitudes and exact fractions.
#include "core/report/crosstab/crosstab_numbers.hpp"

#include <cmath>
#include <string_view>

#include "core/db/sqlite/column_errors.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::report {
namespace {

constexpr std::size_t most_digits = 36;

}  // namespace

Int128 int128_magnitude(Int128 v) { return v < 0 ? -v : v; }

Int128 int128_gcd(Int128 a, Int128 b) {
  a = int128_magnitude(a);
  b = int128_magnitude(b);
  while (b != 0) {
    const Int128 r = a % b;
    a = b;
    b = r;
  }
  return a == 0 ? 1 : a;
}

velk::Expected<std::vector<double>, CoreError> read_crosstab_rows(const Statement& row, int first, int last) {
  std::vector<double> out;
  for (int c = first; c <= last; ++c) {
    if (c < 0 || c >= row.column_count()) return std::unexpected(CoreError(column_out_of_range(c)));
    switch (const ColumnType type = row.column_type(c)) {
      case ColumnType::null: out.push_back(0.0); break;
      case ColumnType::integer: out.push_back(std::fabs(static_cast<double>(row.column_int64(c)))); break;
      case ColumnType::real: out.push_back(std::fabs(row.column_double(c))); break;
      default: return std::unexpected(CoreError(wrong_storage_class(c, type)));
    }
  }
  return out;
}

std::optional<ExactFraction> exact_fraction(const Value& value) {
  if (value.kind() == ValueKind::integer) return ExactFraction{value.as_integer(), 1};
  if (value.kind() != ValueKind::decimal) return std::nullopt;
  std::string_view text = trim_white_space(value.as_text());
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (whole.size() + fraction.size() > most_digits) return std::nullopt;
  Int128 numerator = 0;
  for (const std::string_view part : {whole, fraction}) {
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      numerator = numerator * 10 + (c - '0');
    }
  }
  Int128 denominator = 1;
  for (std::size_t i = 0; i < fraction.size(); ++i) denominator *= 10;
  const Int128 common = int128_gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  return ExactFraction{negative ? -numerator : numerator, denominator};
}

}  // namespace velk::core::report
