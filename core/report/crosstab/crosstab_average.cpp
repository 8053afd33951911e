// Averages per column: sums of exact fractions with every step checked for overflow, falling
// back to floating point where a figure cannot be held exactly.
#include "core/report/crosstab/crosstab_average.hpp"

#include <charconv>
#include <cstdint>

#include "core/value/fields/field_kind.hpp"

namespace velk::core::report {
namespace {

ExactFraction reduced(Int128 numerator, Int128 denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  const Int128 g = int128_gcd(numerator, denominator);
  return {numerator / g, denominator / g};
}

std::optional<ExactFraction> add(const ExactFraction& a, const ExactFraction& b) {
  const Int128 g = int128_gcd(a.denominator, b.denominator);
  const Int128 da = a.denominator / g;
  const Int128 db = b.denominator / g;
  Int128 left = 0;
  Int128 right = 0;
  Int128 sum = 0;
  Int128 denominator = 0;
  if (__builtin_mul_overflow(a.numerator, db, &left) || __builtin_mul_overflow(b.numerator, da, &right) ||
      __builtin_add_overflow(left, right, &sum) || __builtin_mul_overflow(a.denominator, db, &denominator)) {
    return std::nullopt;
  }
  return reduced(sum, denominator);
}

std::optional<ExactFraction> divided(const ExactFraction& f, Int128 by) {
  const Int128 g = int128_gcd(f.numerator, by);
  Int128 denominator = 0;
  if (__builtin_mul_overflow(f.denominator, by / g, &denominator)) return std::nullopt;
  return reduced(f.numerator / g, denominator);
}

std::string digits_of(Int128 v) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return out;
}

double as_double(const Value& v, bool& counted) {
  counted = true;
  switch (v.kind()) {
    case ValueKind::integer: return static_cast<double>(v.as_integer());
    case ValueKind::number: return v.as_number();
    case ValueKind::decimal: {
      double d = 0;
      const std::string& text = v.as_text();
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
      if (ec == std::errc{} && end == text.data() + text.size()) return d;
      break;
    }
    default: break;
  }
  counted = false;
  return 0;
}

Value floating_mean(std::span<const Value> values, std::size_t columns) {
  double sum = 0;
  for (const Value& v : values) {
    bool counted = false;
    const double d = as_double(v, counted);
    if (counted) sum += d;
  }
  return Value::number(sum / static_cast<double>(columns));
}

// A fraction of the mean, or none when a value has none or a step overflows.
std::optional<ExactFraction> exact_mean(std::span<const ExactFraction> parts, std::size_t columns) {
  ExactFraction sum;
  for (const ExactFraction& f : parts) {
    auto next = add(sum, f);
    if (!next) return std::nullopt;
    sum = *next;
  }
  return divided(sum, static_cast<Int128>(columns));
}

// How the average of a total is written: exact with a scale, in floating point, or not at all.
struct AverageKind {
  bool has = true;
  bool floating = false;
  unsigned scale = 2;
};

AverageKind average_kind(const Total& total, const FieldDef& field) {
  if (total.summary == Summary::count) return {};
  switch (field_kind(field.field_type)) {
    case FieldKind::integer: return {};
    case FieldKind::decimal: return {true, false, decimal_scale(field.field_type)};
    case FieldKind::number: return {true, true, 0};
    default: return {false, false, 0};
  }
}

Value mean_of_fractions(std::span<const ExactFraction> parts, const AverageKind& kind) {
  if (parts.empty()) return Value::null();
  if (!kind.floating) {
    if (auto mean = exact_mean(parts, parts.size())) {
      if (auto decimal = fraction_to_decimal(mean->numerator, mean->denominator, kind.scale)) return *decimal;
    }
  }
  double sum = 0;
  for (const ExactFraction& f : parts) sum += static_cast<double>(f.numerator) / static_cast<double>(f.denominator);
  return Value::number(sum / static_cast<double>(parts.size()));
}

// The position of a total's hidden sum in a cell entry: after every figure, two per exact total
// before it.
std::size_t hidden_sum_at(const CrosstabAverages& figures, std::size_t total) {
  std::size_t at = figures.totals.size();
  for (std::size_t i = 0; i < total; ++i) at += (*figures.exact)[i] ? 2 : 0;
  return at;
}

}  // namespace

std::optional<Int128> pow10_i128(unsigned n) {
  if (n > 38) return std::nullopt;
  Int128 p = 1;
  for (unsigned i = 0; i < n; ++i) p *= 10;
  return p;
}

std::optional<Int128> divide_rounded(Int128 numerator, Int128 denominator, unsigned scale) {
  const auto power = pow10_i128(scale);
  if (!power || denominator == 0) return std::nullopt;
  Int128 scaled = 0;
  if (__builtin_mul_overflow(numerator, *power, &scaled)) return std::nullopt;
  Int128 q = scaled / denominator;
  const Int128 r = scaled % denominator;
  if (int128_magnitude(r) >= int128_magnitude(denominator) - int128_magnitude(r))
    q += (scaled < 0) != (denominator < 0) ? -1 : 1;
  return q;
}

std::optional<Value> fraction_to_decimal(Int128 numerator, Int128 denominator, unsigned scale) {
  const auto q = divide_rounded(numerator, denominator, scale);
  if (!q) return std::nullopt;
  std::string digits = digits_of(int128_magnitude(*q));
  if (digits.size() < scale + 1) digits.insert(0, scale + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - scale, ".");
  if (*q < 0) digits.insert(0, "-");
  return Value::decimal(std::move(digits));
}

Value average_over_columns(std::span<const Value> values, std::size_t columns, bool floating, unsigned scale) {
  if (columns == 0) return Value::null();
  if (!floating) {
    std::vector<ExactFraction> parts;
    bool exact = true;
    for (const Value& v : values) {
      if (v.is_null()) continue;  // a column without records adds nothing
      auto f = exact_fraction(v);
      if (!f) {
        exact = false;
        break;
      }
      parts.push_back(*f);
    }
    if (exact) {
      if (auto mean = exact_mean(parts, columns)) {
        if (auto decimal = fraction_to_decimal(mean->numerator, mean->denominator, scale)) return *decimal;
      }
    }
  }
  return floating_mean(values, columns);
}

Value crosstab_line_average(const CrosstabAverages& figures, std::string_view line_key, std::size_t total) {
  const Total& t = figures.totals[total];
  const AverageKind kind = average_kind(t, figures.fields[total]);
  if (!kind.has || figures.averaged_columns == 0) return Value::null();
  static const std::vector<std::size_t> none;
  const auto found = figures.positions->find(std::string(line_key));
  const std::vector<std::size_t>& positions = found == figures.positions->end() ? none : found->second;
  const auto cell = [&](std::size_t position, std::size_t at) {
    return cell_value(*figures.cells, line_key, figures.across_keys[position], at);
  };

  if (t.summary == Summary::count || t.summary == Summary::sum) {
    const std::vector<std::uint64_t> shown = unflagged_positions(positions, *figures.blank);
    std::vector<Value> values;
    if (shown.size() != positions.size()) {  // a blank column is left out of the line's total
      for (const std::uint64_t p : shown) values.push_back(cell(p, total));
    } else if (line_key == "[]") {
      values.push_back(total < figures.grand.size() ? figures.grand[total] : Value::null());
    } else {
      values.push_back(cell_value(*figures.cells, line_key, "[]", total));
    }
    return average_over_columns(values, figures.averaged_columns, kind.floating, kind.scale);
  }

  if (t.summary == Summary::average && (*figures.exact)[total]) {
    const std::size_t at = hidden_sum_at(figures, total);
    const auto power = pow10_i128(decimal_scale(figures.fields[total].field_type));
    std::vector<ExactFraction> parts;
    for (const std::uint64_t p : unflagged_positions(positions, *figures.blank)) {
      const Value sum = cell(p, at);
      const Value count = cell(p, at + 1);
      if (sum.kind() != ValueKind::integer || count.kind() != ValueKind::integer || count.as_integer() < 1) continue;
      Int128 denominator = 0;
      if (!power || __builtin_mul_overflow(static_cast<Int128>(count.as_integer()), *power, &denominator)) {
        return Value::null();
      }
      parts.push_back(reduced(sum.as_integer(), denominator));
    }
    return mean_of_fractions(parts, kind);
  }

  // Least, greatest, and an average without hidden sums: the mean of the figures there are.
  std::vector<Value> values;
  for (const std::uint64_t p : unflagged_positions(positions, *figures.blank)) {
    Value v = cell(p, total);
    if (!v.is_null()) values.push_back(std::move(v));
  }
  return average_over_columns(values, values.size(), kind.floating, kind.scale);
}

}  // namespace velk::core::report
