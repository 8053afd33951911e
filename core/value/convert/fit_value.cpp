// Carrying a value leniently into a field of another type: the value it becomes, or nothing.
#include "core/value/convert/fit_value.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/value/exact_double.hpp"
#include "core/value/convert/text_forms.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::value {
namespace {

// An optional "+" or "-", then ASCII digits only, as a signed 64-bit number.
std::optional<std::int64_t> read_whole(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a "-" but not a "+".
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Value> number_of_whole(std::int64_t i) {
  if (i < -exact_double_limit || i > exact_double_limit) return std::nullopt;
  return Value::number(static_cast<double>(i));
}

std::optional<Value> fit_integer(const Value& v) {
  switch (v.kind()) {
    case ValueKind::text:
      if (auto i = read_whole(trim_white_space(v.as_text()))) return Value::integer(*i);
      return std::nullopt;
    case ValueKind::integer: return v;
    case ValueKind::number: {
      const double d = v.as_number();
      if (!std::isfinite(d) || std::fabs(d) >= 9e15 || d != std::trunc(d)) return std::nullopt;
      return Value::integer(static_cast<std::int64_t>(d));
    }
    case ValueKind::boolean: return Value::integer(v.as_boolean() ? 1 : 0);
    case ValueKind::decimal: {
      const std::string_view text = v.as_text();
      const std::size_t point = text.find('.');
      if (point != std::string_view::npos) {
        for (char c : text.substr(point + 1)) {
          if (c != '0') return std::nullopt;
        }
      }
      if (auto i = read_whole(trim_white_space(text.substr(0, point)))) return Value::integer(*i);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<Value> fit_number(const Value& v) {
  switch (v.kind()) {
    case ValueKind::integer: return number_of_whole(v.as_integer());
    case ValueKind::number: return v;
    case ValueKind::boolean: return Value::number(v.as_boolean() ? 1.0 : 0.0);
    case ValueKind::text:
    case ValueKind::decimal: {
      std::string_view text = trim_white_space(v.as_text());
      if (auto i = read_whole(text)) return number_of_whole(*i);
      if (text.starts_with('+')) text.remove_prefix(1);
      if (text.empty()) return std::nullopt;
      double d = 0;
      const auto parsed = std::from_chars(text.data(), text.data() + text.size(), d);
      if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(d)) {
        return std::nullopt;
      }
      return Value::number(d);
    }
    default: return std::nullopt;
  }
}

// A double with exactly `scale` decimals, correctly rounded (an exact half to the even digit).
std::string fixed_decimals(double d, std::uint8_t scale) {
  // The widest text: a sign, 309 whole digits, the point and 255 decimals.
  std::array<char, 640> buffer{};
  const int size = std::snprintf(buffer.data(), buffer.size(), "%.*f", static_cast<int>(scale), d);
  return std::string(buffer.data(), static_cast<std::size_t>(size));
}

std::optional<Value> fit_decimal(const Value& v, const FieldType& type) {
  std::string written;
  switch (v.kind()) {
    case ValueKind::text: {
      std::optional<std::string> read;
      if (const Currency* money = decimal_currency(type)) read = read_currency_text(v.as_text(), *money);
      written = read ? *read : std::string(trim_white_space(v.as_text()));
      break;
    }
    case ValueKind::integer: written = std::to_string(v.as_integer()); break;
    case ValueKind::number:
      if (!std::isfinite(v.as_number())) return std::nullopt;
      written = fixed_decimals(v.as_number(), decimal_scale(type));
      break;
    case ValueKind::decimal: written = std::string(trim_white_space(v.as_text())); break;
    default: return std::nullopt;
  }
  // The lenient reading drops zeros that add no precision, and a point left with nothing.
  if (const std::size_t point = written.find('.'); point != std::string::npos) {
    while (written.size() > point + 1 && written.back() == '0') written.pop_back();
    if (written.size() == point + 1) written.pop_back();
  }
  auto scaled = read_decimal_text(written, decimal_scale(type), "");
  if (!scaled) return std::nullopt;
  return Value::decimal(decimal_text(*scaled, decimal_scale(type)));
}

std::optional<Value> fit_boolean(const Value& v) {
  switch (v.kind()) {
    case ValueKind::integer:
      if (v.as_integer() == 0) return Value::boolean(false);
      if (v.as_integer() == 1) return Value::boolean(true);
      return std::nullopt;
    case ValueKind::number:
      if (v.as_number() == 0.0) return Value::boolean(false);
      if (v.as_number() == 1.0) return Value::boolean(true);
      return std::nullopt;
    case ValueKind::boolean: return v;
    case ValueKind::text:
    case ValueKind::decimal: {
      std::string text(trim_white_space(v.as_text()));
      for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      for (std::string_view yes : {"1", "t", "y", "yes", "1.0", "true", "1.00", "1.0000"}) {
        if (text == yes) return Value::boolean(true);
      }
      for (std::string_view no : {"0", "f", "n", "no", "0.0", "0.00", "false", "0.0000"}) {
        if (text == no) return Value::boolean(false);
      }
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<Value> fit_date(const Value& v) {
  switch (v.kind()) {
    case ValueKind::text:
      if (auto d = read_date_text(trim_white_space(v.as_text()))) return Value::date(*d);
      return std::nullopt;
    case ValueKind::date: return v;
    case ValueKind::timestamp: {
      const std::string_view text = v.as_text();
      if (auto d = read_date_text(text.substr(0, timestamp_split(text)))) return Value::date(*d);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<Value> fit_time(const Value& v) {
  switch (v.kind()) {
    case ValueKind::text:
      if (auto t = read_time_text(trim_white_space(v.as_text()))) return Value::time(*t);
      return std::nullopt;
    case ValueKind::time: return v;
    case ValueKind::timestamp: {
      // The second piece when split at every " " and every "T".
      const std::string_view text = v.as_text();
      const std::size_t first = text.find_first_of(" T");
      if (first == std::string_view::npos) return std::nullopt;
      const std::size_t second = text.find_first_of(" T", first + 1);
      const std::string_view piece =
          text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
      if (auto t = read_time_text(piece)) return Value::time(*t);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<Value> fit_timestamp(const Value& v) {
  switch (v.kind()) {
    case ValueKind::text: {
      const std::string_view text = trim_white_space(v.as_text());
      const std::size_t split = timestamp_split(text);
      if (split == std::string_view::npos) return std::nullopt;
      const auto date = read_date_text(text.substr(0, split));
      const auto time = read_time_text(text.substr(split + 1));
      if (!date || !time) return std::nullopt;
      return Value::timestamp(*date + " " + *time);
    }
    case ValueKind::date:
      if (auto d = read_date_text(v.as_text())) return Value::timestamp(*d + " 00:00:00");
      return std::nullopt;
    case ValueKind::timestamp: return v;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Value> fit_value(const Value& value, const FieldType& type) {
  if (value.is_null()) return Value::null();
  switch (field_kind(type)) {
    case FieldKind::text: {
      std::string text = value_text(value);
      if (text_max_len(type) && utf8_length(text) > *text_max_len(type)) return std::nullopt;
      return Value::text(std::move(text));
    }
    case FieldKind::memo: return Value::text(value_text(value));
    case FieldKind::integer: return fit_integer(value);
    case FieldKind::number: return fit_number(value);
    case FieldKind::decimal: return fit_decimal(value, type);
    case FieldKind::boolean: return fit_boolean(value);
    case FieldKind::date: return fit_date(value);
    case FieldKind::time: return fit_time(value);
    case FieldKind::timestamp: return fit_timestamp(value);
  }
  return std::nullopt;
}

std::optional<std::string> read_currency_text(std::string_view input, const Currency& currency) {
  std::string_view text = trim_white_space(input);
  bool negative = false;
  if (text.starts_with('(')) {
    if (text.size() > 1 && text.ends_with(')')) {
      text = trim_white_space(text.substr(1, text.size() - 2));
      if (text.starts_with('-')) {
        text = trim_white_space(text.substr(1));
      } else {
        negative = true;
      }
    }
  } else if (text.starts_with('-')) {
    text = trim_white_space(text.substr(1));
    negative = true;
  }
  const std::string_view symbol = trim_white_space(currency.symbol);
  if (!symbol.empty() && text.size() >= symbol.size()) {
    if (text.starts_with(symbol)) {
      text = trim_white_space(text.substr(symbol.size()));
    } else if (text.ends_with(symbol)) {
      text = trim_white_space(text.substr(0, text.size() - symbol.size()));
    }
  }
  if (text.starts_with('-')) {
    text = trim_white_space(text.substr(1));
    negative = !negative;
  }
  const std::size_t point = text.find('.');
  const std::string_view whole_part = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  std::string whole;
  std::size_t pieces = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = whole_part.find(',', start);
    const std::string_view piece =
        whole_part.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    ++pieces;
    whole += piece;
    const bool first = pieces == 1;
    const bool last = comma == std::string_view::npos;
    if (!(first && last)) {
      if (first ? (piece.empty() || piece.size() > 3) : piece.size() != 3) return std::nullopt;
    }
    if (last) break;
    start = comma + 1;
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  std::string out = negative ? "-" : "";
  out += whole.empty() ? "0" : whole;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

}  // namespace velk::core::value
