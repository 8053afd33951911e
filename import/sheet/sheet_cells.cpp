// Turning a workbook reader's cells into the cells an import keeps, and reading texts, words and
// proposed types from them.
#include "import/sheet/sheet_cells.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "core/value/text/number_text.hpp"
#include "core/value/overload.hpp"
#include "core/value/text/utf8.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/typed/column_guess.hpp"

namespace velk::import {
namespace {

constexpr double two_to_53 = 9007199254740992.0;
using Kind = SheetCell::Kind;

SheetCell of_kind(Kind kind, std::string text = {}) {
  SheetCell cell;
  cell.kind = kind;
  cell.text = std::move(text);
  return cell;
}

SheetCell text_rule(std::string_view text) {
  const std::string_view trimmed = core::value::trim_white_space(text);
  if (trimmed.empty()) return {};
  return of_kind(Kind::text, std::string(trimmed));
}

std::string clock_text(std::int64_t seconds) {
  return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

SheetCell date_cell(std::string date, std::optional<std::string> time) {
  SheetCell cell = of_kind(Kind::date, std::move(date));
  if (time && *time != "00:00:00") cell.time = std::move(time);
  return cell;
}

// An elapsed time of `seconds`: a time under a day, otherwise the text of its hours, minutes and
// seconds, the hours not limited to 24. A negative one keeps its sign, so it is always a text,
// as a time of day cannot be negative.
SheetCell elapsed_cell(std::int64_t seconds) {
  if (seconds >= 0 && seconds <= 86399) return of_kind(Kind::time, clock_text(seconds));
  const std::int64_t s = seconds < 0 ? -seconds : seconds;
  return of_kind(Kind::text,
                 fmt::format("{}{:02}:{:02}:{:02}", seconds < 0 ? "-" : "", s / 3600, s % 3600 / 60, s % 60));
}

SheetCell from_serial(const raw_cell::Serial& serial) {
  if (!std::isfinite(serial.days)) return of_kind(Kind::error, core::value::shortest_number_text(serial.days));
  if (serial.duration) {
    const std::int64_t s = std::llround(std::clamp(serial.days, -1e12, 1e12) * 86400.0);
    if (serial.days >= 0 && serial.days < 1) return of_kind(Kind::time, clock_text(std::min<std::int64_t>(s, 86399)));
    return elapsed_cell(s);
  }
  if (serial.days >= 0 && serial.days < 1) {
    const std::int64_t s = std::llround(serial.days * 86400.0);
    return of_kind(Kind::time, clock_text(std::min<std::int64_t>(s, 86399)));
  }
  const DateParts p = ole_date_parts(serial.days);
  if (p.year < 1 || p.year > 9999) return of_kind(Kind::error, core::value::shortest_number_text(serial.days));
  std::optional<std::string> time;
  if (p.hour || p.minute || p.second) time = fmt::format("{:02}:{:02}:{:02}", p.hour, p.minute, p.second);
  return date_cell(fmt::format("{:04}-{:02}-{:02}", p.year, p.month, p.day), std::move(time));
}

SheetCell from_iso_date_time(std::string_view text) {
  const std::string_view trimmed = core::value::trim_white_space(text);
  if (const auto t = trimmed.find('T'); t != std::string_view::npos) {
    const auto date = read_date(trimmed.substr(0, t));
    std::string_view clock = trimmed.substr(t + 1);
    clock = clock.substr(0, clock.find('.'));
    const auto time = read_time(clock);
    if (date && time) return date_cell(*date, *time);
    return text_rule(text);
  }
  if (const auto date = read_date(trimmed)) return date_cell(*date, std::nullopt);
  if (const auto time = read_time(trimmed.substr(0, trimmed.find('.')))) return of_kind(Kind::time, *time);
  return text_rule(text);
}

// An OpenDocument duration reads as the same elapsed time the other readers give for the cell:
// a time under a day, otherwise the text of its hours, minutes and seconds, with its sign.
SheetCell from_iso_duration(std::string_view text) {
  std::string_view trimmed = core::value::trim_white_space(text);
  const bool negative = trimmed.starts_with('-');
  if (negative) trimmed.remove_prefix(1);
  if (!trimmed.starts_with("PT")) return text_rule(text);
  std::int64_t hours = 0, minutes = 0, seconds = 0;
  std::string number;
  for (const char c : trimmed.substr(2)) {
    if ((c >= '0' && c <= '9') || c == '.') {
      number += c;
      continue;
    }
    if (c != 'H' && c != 'M' && c != 'S') return text_rule(text);
    char* end = nullptr;
    const double value = number.empty() ? std::nan("") : std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value) || value > 1e12)
      return text_rule(text);
    const auto whole = static_cast<std::int64_t>(std::max(0.0, std::trunc(value)));
    (c == 'H' ? hours : c == 'M' ? minutes : seconds) = whole;
    number.clear();
  }
  if (!number.empty()) return text_rule(text);
  const std::int64_t total = hours * 3600 + minutes * 60 + seconds;
  return elapsed_cell(negative ? -total : total);
}

ColumnTally tally_of(const CellRows& rows, std::size_t column) {
  ColumnTally tally;
  const SheetCell empty;
  for (const auto& row : rows) tally.add(column < row.size() ? row[column] : empty);
  return tally;
}

}  // namespace

bool is_year_cells(const CellRows& rows, std::size_t column) { return tally_of(rows, column).years(); }

DateParts ole_date_parts(double days) {
  DateParts out;
  if (!std::isfinite(days) || std::abs(days) > 3e6) return out;
  auto day = static_cast<std::int64_t>(std::floor(days));
  auto second = std::llround((days - static_cast<double>(day)) * 86400.0);
  if (second >= 86400) {
    ++day;
    second = 0;
  }
  // Days from 1899-12-30 to a civil date, by the days-from-civil inverse of the proleptic calendar.
  std::int64_t z = day - 25569 + 719468;  // 1899-12-30 is 25569 days before 1970-01-01
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2 ? 1 : 0));
  out.hour = static_cast<int>(second / 3600);
  out.minute = static_cast<int>(second % 3600 / 60);
  out.second = static_cast<int>(second % 60);
  return out;
}

SheetCell convert_cell(const RawCell& cell) {
  return std::visit(core::value::Overload{
                        [](const raw_cell::Empty&) { return SheetCell{}; },
                        [](const raw_cell::Integer& c) {
                          SheetCell out = of_kind(Kind::integer);
                          out.integer = c.value;
                          return out;
                        },
                        [](const raw_cell::Float& c) {
                          const double x = c.value;
                          if (!std::isfinite(x)) return of_kind(Kind::error, core::value::shortest_number_text(x));
                          SheetCell out;
                          if (x != std::trunc(x)) {
                            out = of_kind(Kind::number);
                            out.number = x;
                          } else if (std::abs(x) < two_to_53) {
                            out = of_kind(Kind::integer);
                            out.integer = static_cast<std::int64_t>(x);
                          } else {
                            out = of_kind(Kind::big_whole);
                            out.number = x;
                          }
                          return out;
                        },
                        [](const raw_cell::Text& c) { return text_rule(c.value); },
                        [](const raw_cell::Boolean& c) {
                          SheetCell out = of_kind(Kind::boolean);
                          out.boolean = c.value;
                          return out;
                        },
                        [](const raw_cell::Serial& c) { return from_serial(c); },
                        [](const raw_cell::IsoDateTime& c) { return from_iso_date_time(c.value); },
                        [](const raw_cell::IsoDuration& c) { return from_iso_duration(c.value); },
                        [](const raw_cell::Error& c) { return of_kind(Kind::error, c.value); },
                        [](const raw_cell::Unsaved&) {
                          SheetCell out;
                          out.unsaved = true;
                          return out;
                        },
                    },
                    cell);
}

std::optional<std::string> cell_text(const SheetCell& cell, const core::value::FieldType& target) {
  switch (cell.kind) {
    case Kind::empty:
    case Kind::error:
    case Kind::big_whole: return std::nullopt;
    case Kind::boolean: return cell.boolean ? "true" : "false";
    case Kind::integer: return std::to_string(cell.integer);
    case Kind::number: return core::value::shortest_number_text(cell.number);
    case Kind::date:
      if (cell.time) return cell.text + " " + *cell.time;
      if (std::holds_alternative<core::value::field_type::Timestamp>(target)) return cell.text + " 00:00:00";
      return cell.text;
    case Kind::text:
    case Kind::decimal_text:
    case Kind::time: return cell.text;
  }
  return std::nullopt;
}

std::string cell_sample_text(const SheetCell& cell) {
  if (cell.kind == Kind::empty) return "\u2014";
  if (cell.kind == Kind::error) return cell.text;
  if (cell.kind == Kind::big_whole) return fmt::format("{:.0f}", cell.number);
  return cell_text(cell, core::value::field_type::Memo{}).value_or("\u2014");
}

void ColumnTally::add(const SheetCell& cell) {
  namespace ft = core::value::field_type;
  // A column of errors, or of formulas saved without their results, is still a column of the file.
  filled_ = filled_ || cell.holds_something() || cell.kind == Kind::error || cell.unsaved;
  if (cell.kind != Kind::empty) {
    years_ = years_ && cell.kind == Kind::integer && cell.integer >= 1900 && cell.integer <= 2100;
    any_value_ = true;
  }
  if (const auto text = cell_text(cell, ft::Memo{}))
    longest_ = std::max<std::uint64_t>(longest_, core::value::utf8_length(core::value::lossy_utf8(*text)));
  std::string word;
  switch (cell.kind) {
    case Kind::text: word = "text"; break;
    case Kind::boolean: word = "yes/no"; break;
    case Kind::integer: word = "whole numbers"; break;
    case Kind::big_whole:
    case Kind::number:
    case Kind::decimal_text: word = "numbers"; break;
    case Kind::date: word = cell.time ? "dates with times" : "dates"; break;
    case Kind::time: word = "times"; break;
    case Kind::empty:
    case Kind::error: return;
  }
  if (std::find(words_.begin(), words_.end(), word) == words_.end()) words_.push_back(word);
  any_ = true;
  any_text_ = any_text_ || cell.kind == Kind::text;
  all_boolean_ = all_boolean_ && cell.kind == Kind::boolean;
  const bool numeric = cell.kind == Kind::integer || cell.kind == Kind::big_whole || cell.kind == Kind::number ||
                       cell.kind == Kind::decimal_text;
  all_numeric_ = all_numeric_ && numeric;
  all_whole_ = all_whole_ && cell.kind == Kind::integer;
  if (numeric) {
    if (auto text = cell_text(cell, ft::Memo{})) decimal_.add(*text);
  }
  all_dates_ = all_dates_ && cell.kind == Kind::date;
  any_time_ = any_time_ || (cell.kind == Kind::date && cell.time);
  all_times_ = all_times_ && cell.kind == Kind::time;
}

void ColumnTally::add(const ColumnTally& later) {
  for (const auto& word : later.words_)
    if (std::find(words_.begin(), words_.end(), word) == words_.end()) words_.push_back(word);
  longest_ = std::max(longest_, later.longest_);
  any_ = any_ || later.any_;
  any_text_ = any_text_ || later.any_text_;
  all_boolean_ = all_boolean_ && later.all_boolean_;
  all_numeric_ = all_numeric_ && later.all_numeric_;
  all_whole_ = all_whole_ && later.all_whole_;
  all_dates_ = all_dates_ && later.all_dates_;
  any_time_ = any_time_ || later.any_time_;
  all_times_ = all_times_ && later.all_times_;
  decimal_.add(later.decimal_);
  any_value_ = any_value_ || later.any_value_;
  years_ = years_ && later.years_;
  filled_ = filled_ || later.filled_;
}

std::string ColumnTally::words() const {
  if (words_.empty()) return "empty";
  if (words_.size() == 2 && std::find(words_.begin(), words_.end(), "dates") != words_.end() &&
      std::find(words_.begin(), words_.end(), "dates with times") != words_.end())
    return "dates, some with a time";
  std::string out;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (i > 0) out += i + 1 == words_.size() ? " and " : ", ";
    out += words_[i];
  }
  return out;
}

bool ColumnTally::dates_beside_times() const {
  const auto has = [&](std::string_view word) { return std::find(words_.begin(), words_.end(), word) != words_.end(); };
  const bool dates = has("dates") || has("dates with times");
  return dates && has("times") && words_.size() == (has("dates") ? 1u : 0u) + (has("dates with times") ? 1u : 0u) + 1u;
}

core::value::FieldType ColumnTally::text_type() const {
  if (longest_ >= 256) return core::value::field_type::Memo{};
  std::uint32_t size = 64;
  while (size < longest_) size *= 2;
  return core::value::field_type::Text{size};
}

core::value::FieldType ColumnTally::guess() const {
  namespace ft = core::value::field_type;
  if (!any_) return ft::Text{};
  if (any_text_) return text_type();
  if (all_boolean_) return ft::Boolean{};
  if (all_numeric_) {
    if (all_whole_) return ft::Integer{};
    if (const auto scale = decimal_.scale()) return ft::Decimal{std::max<std::uint8_t>(*scale, 2), {}};
    return ft::Number{};
  }
  if (all_dates_) return any_time_ ? core::value::FieldType{ft::Timestamp{}} : core::value::FieldType{ft::Date{}};
  if (all_times_) return ft::Time{};
  return text_type();
}

std::string column_words(const CellRows& rows, std::size_t column) { return tally_of(rows, column).words(); }

core::value::FieldType text_type_for_column(const CellRows& rows, std::size_t column) {
  return tally_of(rows, column).text_type();
}

core::value::FieldType guess_sheet_column_type(const CellRows& rows, std::size_t column) {
  return tally_of(rows, column).guess();
}

SheetCell normalise_decimal_text(std::string_view text) {
  std::string s(core::value::trim_white_space(text));
  if (const auto point = s.find('.'); point != std::string::npos) {
    while (s.size() > point + 1 && s.back() == '0') s.pop_back();
    if (s.size() == point + 1) s.resize(point);
  }
  if (s == "-0") s = "0";
  return of_kind(Kind::decimal_text, std::move(s));
}

std::string quoted_list_text(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += "'" + names[i] + "'";
  }
  return out;
}

}  // namespace velk::import
