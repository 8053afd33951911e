// The text forms of dates, times, timestamps and exact decimal amounts, read and written.
#include "core/value/convert/text_forms.hpp"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "core/value/text/utf8.hpp"

namespace velk::core::value {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An optional "+", then digits, as an unsigned 32-bit number.
std::optional<std::uint32_t> read_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  std::uint32_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// An optional "+" or "-", then digits.
std::optional<std::int64_t> read_signed_year(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!all_digits(text)) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return negative ? -value : value;
}

bool leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<std::string> read_date_text(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = read_signed_year(text.substr(0, 4));
  const auto month = read_unsigned(text.substr(5, 2));
  const auto day = read_unsigned(text.substr(8, 2));
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  static constexpr std::uint32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::uint32_t length = *month == 2 && leap_year(*year) ? 29 : lengths[*month - 1];
  if (*day > length) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> read_time_text(std::string_view text) {
  std::uint32_t parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    const std::string_view piece =
        text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (count == 3) return std::nullopt;
    const auto value = read_unsigned(piece);
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return fmt::format("{:02}:{:02}:{:02}", parts[0], parts[1], parts[2]);
}

std::size_t timestamp_split(std::string_view text) { return text.find_first_of(" T"); }

velk::Expected<std::int64_t, ValueError> read_decimal_text(std::string_view text, std::uint8_t scale,
                                                           std::string_view field) {
  const std::string_view written = trim_white_space(text);
  const auto wrong = [&] {
    return std::unexpected(ValueError(WrongType{std::string(field), std::string(written), "exact decimal amounts"}));
  };
  std::string_view rest = written;
  bool negative = false;
  if (rest.starts_with('-') || rest.starts_with('+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return wrong();
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
  for (char c : whole) {
    if (c < '0' || c > '9') return wrong();
  }
  for (char c : fraction) {
    if (c < '0' || c > '9') return wrong();
  }
  if (point != std::string_view::npos && fraction.empty()) return wrong();
  if (fraction.size() > scale) {
    return std::unexpected(ValueError(TooPrecise{std::string(field), std::string(written), scale}));
  }
  std::string digits(whole);
  digits += fraction;
  digits.append(scale - fraction.size(), '0');
  std::int64_t value = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) {
    return std::unexpected(ValueError(OutOfRange{std::string(field), std::string(written)}));
  }
  return negative ? -value : value;
}

std::string decimal_text(std::int64_t scaled, std::uint8_t scale) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string digits = std::to_string(magnitude);
  if (scale == 0) return negative ? "-" + digits : digits;
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  std::string out = negative ? "-" : "";
  out += digits.substr(0, digits.size() - scale);
  out += '.';
  out += digits.substr(digits.size() - scale);
  return out;
}

}  // namespace velk::core::value
