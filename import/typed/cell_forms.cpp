// Readers of the cell text forms.
#include "import/typed/cell_forms.hpp"

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "core/value/text/utf8.hpp"

namespace velk::import {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  return true;
}

std::optional<int> number_of(std::string_view digits) {
  if (!all_digits(digits)) return std::nullopt;
  int v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > 100000) return std::nullopt;
  }
  return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<std::string> date_of(int y, int m, int d) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y == 0 || m < 1 || m > 12 || d < 1) return std::nullopt;
  const int most = days[m - 1] + (m == 2 && leap(y) ? 1 : 0);
  if (d > most) return std::nullopt;
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

}  // namespace

bool is_number_form(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  const std::string lower = ascii_lower(t);
  if (lower == "inf" || lower == "infinity" || lower == "nan") return true;
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size() || !is_digit(t[i])) return false;
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  return i == t.size();
}

bool is_plain_decimal(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  const std::size_t point = t.find('.');
  const std::string_view whole = t.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : t.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  return (whole.empty() || all_digits(whole)) && (fraction.empty() || all_digits(fraction));
}

std::optional<std::int64_t> read_integer(std::string_view t) {
  std::string_view digits = t;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (!all_digits(digits)) return std::nullopt;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<double> read_number(std::string_view t) {
  if (!is_number_form(t)) return std::nullopt;
  const std::string copy(t);
  return std::strtod(copy.c_str(), nullptr);
}

bool is_boolean_word(std::string_view t) {
  const std::string w = ascii_lower(t);
  return w == "t" || w == "f" || w == "y" || w == "n" || w == "yes" || w == "no" || w == "true" || w == "false";
}

std::optional<bool> read_boolean(std::string_view t) {
  const std::string w = ascii_lower(t);
  if (w == "1" || w == "t" || w == "y" || w == "yes" || w == "true") return true;
  if (w == "0" || w == "f" || w == "n" || w == "no" || w == "false") return false;
  return std::nullopt;
}

std::optional<std::string> read_date(std::string_view t) {
  if (t.size() == 8 && all_digits(t)) {
    return date_of(*number_of(t.substr(0, 4)), *number_of(t.substr(4, 2)), *number_of(t.substr(6, 2)));
  }
  if (t.size() < 8 || t.size() > 10) return std::nullopt;
  const char sep = t[4];
  if (sep != '-' && sep != '/') return std::nullopt;
  const std::size_t second = t.find(sep, 5);
  if (second == std::string_view::npos || t.find(sep, second + 1) != std::string_view::npos) return std::nullopt;
  const auto y = t.substr(0, 4), m = t.substr(5, second - 5), d = t.substr(second + 1);
  if (m.empty() || m.size() > 2 || d.empty() || d.size() > 2) return std::nullopt;
  const auto yy = number_of(y), mm = number_of(m), dd = number_of(d);
  if (!yy || !mm || !dd) return std::nullopt;
  return date_of(*yy, *mm, *dd);
}

std::optional<std::string> read_time(std::string_view t) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    const std::size_t cut = t.find(':');
    const auto piece = t.substr(0, cut);
    if (piece.empty() || piece.size() > 2) return std::nullopt;
    const auto v = number_of(piece);
    if (!v) return std::nullopt;
    parts[count++] = *v;
    if (cut == std::string_view::npos) break;
    t.remove_prefix(cut + 1);
    if (count == 3) return std::nullopt;
  }
  if (count < 2 || parts[0] >= 24 || parts[1] >= 60 || parts[2] > 60) return std::nullopt;
  return fmt::format("{:02}:{:02}:{:02}", parts[0], parts[1], parts[2]);
}

std::optional<std::string> read_timestamp(std::string_view t) {
  const std::size_t cut = t.find_first_of("T ");
  if (cut == std::string_view::npos) return std::nullopt;
  const auto date = read_date(t.substr(0, cut));
  const auto time = read_time(t.substr(cut + 1));
  if (!date || !time) return std::nullopt;
  return *date + " " + *time;
}

}  // namespace velk::import
