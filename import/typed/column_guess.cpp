// Guessing a delimited column's type and naming field types.
#include "import/typed/column_guess.hpp"

#include <algorithm>

#include "core/value/overload.hpp"
#include "core/value/text/utf8.hpp"
#include "import/typed/cell_forms.hpp"

namespace velk::import {
namespace {

// Leading zeros or a leading plus: a number that must stay as written.
bool is_code(std::string_view t) {
  if (t.size() >= 2 && t.front() == '0' && std::all_of(t.begin(), t.end(), is_digit)) return true;
  return t.size() >= 2 && t.front() == '+' && std::all_of(t.begin() + 1, t.end(), is_digit);
}

bool has_date_shape(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!is_digit(t[i])) return false;
  return true;
}

// The cells are looked at where they lie, so a guess over a long value holds no copy of it.
std::vector<std::string_view> column_values(const TextRows& rows, std::size_t column, std::size_t limit) {
  std::vector<std::string_view> out;
  for (std::size_t r = 0; r < rows.size() && r < limit; ++r) {
    if (column < rows[r].size() && !rows[r][column].empty()) out.push_back(rows[r][column]);
  }
  return out;
}

template <class P>
bool every(const std::vector<std::string_view>& values, P p) {
  return std::all_of(values.begin(), values.end(), [&](std::string_view v) { return p(v); });
}

}  // namespace

void DecimalScale::add(std::string_view v) {
  if (!plain_) return;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) v.remove_prefix(1);
  const std::size_t point = v.find('.');
  const std::string_view whole = v.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : v.substr(point + 1);
  if (v.empty() || !std::all_of(whole.begin(), whole.end(), is_digit) ||
      !std::all_of(fraction.begin(), fraction.end(), is_digit) || fraction.size() >= 256 ||
      (point != std::string_view::npos && fraction.empty())) {
    plain_ = false;
    return;
  }
  most_ = std::max(most_, fraction.size());
}

void DecimalScale::add(const DecimalScale& later) {
  plain_ = plain_ && later.plain_;
  most_ = std::max(most_, later.most_);
}

std::optional<std::uint8_t> DecimalScale::scale() const {
  if (!plain_ || most_ < 1 || most_ > 9) return std::nullopt;
  return static_cast<std::uint8_t>(most_);
}

std::optional<std::uint8_t> decimal_scale(const std::vector<std::string>& values) {
  DecimalScale scale;
  for (const auto& v : values) scale.add(v);
  return scale.scale();
}

void ColumnSpan::add(std::string_view cell) {
  longest = std::max(longest, core::value::utf8_length(cell));
  if (cell.empty()) return;
  const auto v = read_integer(cell);
  if (!v || *v < 1900 || *v > 2100) years_only = false;
  any = true;
}

ColumnSpan column_span(const TextRows& rows, std::size_t column) {
  ColumnSpan span;
  for (const auto& row : rows) {
    if (column < row.size()) span.add(row[column]);
  }
  return span;
}

namespace {

core::value::FieldType text_of_length(std::size_t longest) {
  if (longest >= 256) return core::value::field_type::Memo{};
  std::uint32_t size = 64;
  while (size < longest) size *= 2;
  return core::value::field_type::Text{size};
}

}  // namespace

core::value::FieldType text_field_size(const TextRows& rows, std::size_t column) {
  return text_of_length(column_span(rows, column).longest);
}

core::value::FieldType guess_column_type(const TextRows& rows, std::size_t column) {
  return guess_column_type(rows, column, column_span(rows, column));
}

core::value::FieldType guess_column_type(const TextRows& first_rows, std::size_t column, const ColumnSpan& whole) {
  const TextRows& rows = first_rows;
  const std::vector<std::string_view> values = column_values(rows, column, guess_rows);
  if (values.empty()) return core::value::field_type::Text{};
  if (every(values, is_boolean_word)) return core::value::field_type::Boolean{};
  if (std::any_of(values.begin(), values.end(), [](std::string_view v) { return is_code(v); }))
    return text_of_length(whole.longest);
  if (every(values, has_date_shape)) return core::value::field_type::Date{};
  if (every(values, [](std::string_view v) { return read_integer(v).has_value(); }))
    return core::value::field_type::Integer{};
  DecimalScale scale;
  for (const std::string_view v : values) scale.add(v);
  if (auto places = scale.scale()) return core::value::field_type::Decimal{*places, std::nullopt};
  if (every(values, is_number_form)) return core::value::field_type::Number{};
  return text_of_length(whole.longest);
}

std::string field_type_name(const core::value::FieldType& type) {
  using namespace core::value::field_type;
  return std::visit(core::value::Overload{
                        [](const Text& t) {
                          return t.max_len ? "text (up to " + std::to_string(*t.max_len) + ")" : std::string("text");
                        },
                        [](const Memo&) { return std::string("memo"); },
                        [](const Integer&) { return std::string("integer"); },
                        [](const Number&) { return std::string("number"); },
                        [](const Decimal& d) { return "number with " + std::to_string(d.scale) + " decimal place(s)"; },
                        [](const Boolean&) { return std::string("boolean"); },
                        [](const Date&) { return std::string("date"); },
                        [](const Time&) { return std::string("time"); },
                        [](const Timestamp&) { return std::string("timestamp"); },
                    },
                    static_cast<const core::value::FieldType::variant&>(type));
}

bool is_year_column(std::string_view name, const TextRows& rows, std::size_t column) {
  return is_year_column(name, column_span(rows, column));
}

bool is_year_column(std::string_view name, const ColumnSpan& whole) {
  return is_year_name(name) && whole.years_only && whole.any;
}

}  // namespace velk::import
