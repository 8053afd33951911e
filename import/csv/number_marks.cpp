// Columns whose numbers look written with "." between thousands or "," before the decimals.
#include "import/csv/number_marks.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/value/said/said_build.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/typed/cell_value.hpp"

namespace velk::import {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

std::string_view unsigned_part(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  return t;
}

// "1.000", "12.345.678": one to three digits, then groups of "." and three digits.
bool dotted_thousands(std::string_view t) {
  t = unsigned_part(t);
  const std::size_t first = t.find('.');
  if (first == std::string_view::npos || first == 0 || first > 3) return false;
  if (!std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(first), digit)) return false;
  std::string_view rest = t.substr(first);
  while (!rest.empty()) {
    if (rest.size() < 4 || rest[0] != '.' || !std::all_of(rest.begin() + 1, rest.begin() + 4, digit)) return false;
    rest.remove_prefix(4);
  }
  return true;
}

// "0,5", "12,75", "0,125": digits, one ",", and digits that are not a group of three after a first
// digit other than 0 (which "1,000" would be, written with "," between thousands).
bool decimal_comma(std::string_view t) {
  t = unsigned_part(t);
  const std::size_t comma = t.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == t.size()) return false;
  const std::string_view whole = t.substr(0, comma), decimals = t.substr(comma + 1);
  if (!std::all_of(whole.begin(), whole.end(), digit) || !std::all_of(decimals.begin(), decimals.end(), digit)) {
    return false;
  }
  return decimals.size() != 3 || whole == "0" || whole.size() > 3;
}

bool has_point(std::string_view t) { return t.find('.') != std::string_view::npos; }

// The marks written between thousands beside "." and ",": a space, a no-break space, a narrow
// no-break space and an apostrophe.
constexpr std::string_view other_group_marks[] = {" ", "\u00A0", "\u202F", "'"};

std::optional<std::string_view> group_mark_at(std::string_view t, char decimal) {
  const char group = decimal == ',' ? '.' : ',';
  if (!t.empty() && t.front() == group) return t.substr(0, 1);
  for (const std::string_view mark : other_group_marks)
    if (t.starts_with(mark)) return mark;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> plain_number_under(std::string_view t, char decimal) {
  std::string out;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    if (t.front() == '-') out += '-';
    t.remove_prefix(1);
  }
  std::size_t run = 0;
  while (run < t.size() && digit(t[run])) ++run;
  if (run == 0) return std::nullopt;
  out += t.substr(0, run);
  t.remove_prefix(run);
  // Groups of three after one to three digits, joined by one mark throughout.
  std::optional<std::string_view> mark;
  if (run <= 3) mark = group_mark_at(t, decimal);
  if (mark) {
    while (t.starts_with(*mark)) {
      const std::string_view group = t.substr(mark->size(), 3);
      if (group.size() < 3 || !std::all_of(group.begin(), group.end(), digit)) return std::nullopt;
      t.remove_prefix(mark->size() + 3);
      if (!t.empty() && digit(t.front())) return std::nullopt;
      out += group;
    }
  }
  if (!t.empty() && t.front() == decimal) {
    const std::string_view places = t.substr(1);
    if (places.empty() || !std::all_of(places.begin(), places.end(), digit)) return std::nullopt;
    out += '.';
    out += places;
    t = {};
  }
  if (!t.empty()) return std::nullopt;
  return out;
}

namespace {

// How a column's marked numbers read: a cell that holds marks an import does not read, as written
// and as a plain number, the first with marks between thousands where there is one. The column's
// cells are read by one convention, "," or "." before the decimals, the one all of them fit; where
// both fit ("1,000" and "2,500"), "," stands between thousands, but before a "0" alone ("0,250").
struct Marked {
  std::string sample;
  std::string reads;
  bool groups = false;  // marks between thousands, not only a decimal comma
  char decimal = '.';   // the mark before the decimals they are read by
};
std::optional<Marked> marked_numbers(const std::vector<std::string_view>& cells) {
  bool fits_comma = true, fits_point = true, zero_comma = false, any = false;
  for (const std::string_view cell : cells) {
    if (cell.empty()) continue;
    fits_comma = fits_comma && plain_number_under(cell, ',');
    fits_point = fits_point && plain_number_under(cell, '.');
    zero_comma = zero_comma || unsigned_part(cell).starts_with("0,");
    any = any || !is_number_form(cell);
  }
  if (!any || (!fits_comma && !fits_point)) return std::nullopt;
  const char decimal = fits_comma && (!fits_point || zero_comma) ? ',' : '.';
  std::optional<Marked> out;
  for (const std::string_view cell : cells) {
    if (cell.empty() || is_number_form(cell)) continue;
    std::string reads = *plain_number_under(cell, decimal);
    // A cell whose digits, sign and decimal mark alone make it up has no marks between thousands.
    const bool groups = (cell.starts_with('+') ? cell.size() - 1 : cell.size()) != reads.size();
    if (!out || (groups && !out->groups)) out = Marked{std::string(cell), std::move(reads), groups, decimal};
    if (out->groups) break;
  }
  return out;
}

bool as_text(const core::value::FieldType& type) {
  return std::holds_alternative<core::value::field_type::Text>(type) ||
         std::holds_alternative<core::value::field_type::Memo>(type);
}

// The number the cell becomes under the type; none when it becomes none.
std::optional<std::string> number_of(std::string_view cell, const core::value::FieldType& type) {
  const auto value = text_cell_value(cell, type);
  if (!value) return std::nullopt;
  switch (value->kind()) {
    case core::value::ValueKind::integer: return fmt::format("{}", value->as_integer());
    case core::value::ValueKind::number: return fmt::format("{}", value->as_number());
    case core::value::ValueKind::decimal: {
      // An amount's places after the point are its scale's, not the file's: 1.000 is 1.
      std::string text = value->as_text();
      if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
      }
      return text;
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Remark> number_marks_remark(std::string_view column, const std::vector<std::string_view>& cells,
                                          const core::value::FieldType& type) {
  std::optional<std::string_view> dotted, comma;
  bool other_points = false;
  for (const std::string_view cell : cells) {
    if (cell.empty()) continue;
    if (dotted_thousands(cell)) {
      if (!dotted) dotted = cell;
    } else if (has_point(cell)) {
      other_points = true;
    }
    if (!comma && decimal_comma(cell)) comma = cell;
  }
  const std::string name(column);
  // Marks between thousands, of any kind, and "," before the decimals after them: told with the
  // reading the marks show.
  if (const auto marked = marked_numbers(cells); marked && marked->groups) {
    return Remark{fmt::format("The numbers in '{}' look written with marks of their region ({}, that is {}); an "
                              "import reads numbers only without marks between thousands and with \".\" before the "
                              "decimals, so these will not come in as numbers. Write them as {} is written in the "
                              "file to bring them in as numbers.",
                              name, marked->sample, marked->reads, marked->reads),
                  core::value::said("import.numberMarks", {{"column", name},
                                                           {"sample", marked->sample},
                                                           {"reads", marked->reads},
                                                           {"decimal", std::string(1, marked->decimal)}})};
  }
  if (comma && (as_text(type) || !number_of(*comma, type))) {
    const std::string sample(*comma);
    const bool text = as_text(type);
    return Remark{
        fmt::format("The numbers in '{}' look written with \",\" before the decimals ({}); an import reads "
                    "\".\" there, so {}. Write them with \".\" in the file to bring them in{}.",
                    name, sample, text ? "they will come in as text, not as numbers" : "such values will be left empty",
                    text ? " as numbers" : ""),
        core::value::said(text ? "import.decimalCommaText" : "import.decimalCommaEmpty",
                          {{"column", name}, {"sample", sample}, {"decimal", ","}})};
  }
  // A "." that always stands before three digits, and never elsewhere, reads as a mark between
  // thousands; the import reads it as the decimal point, so "1.000" becomes 1.
  if (dotted && !other_points) {
    const std::string sample(*dotted);
    if (const auto number = number_of(sample, type)) {
      return Remark{fmt::format("The numbers in '{}' look written with \".\" between thousands ({}); an import reads "
                                "\".\" as the decimal point, so {} will become {}. Write them without the marks in "
                                "the file if they are thousands.",
                                name, sample, sample, *number),
                    core::value::said("import.dottedThousands",
                                      {{"column", name}, {"sample", sample}, {"becomes", *number}, {"decimal", ","}})};
    }
  }
  return std::nullopt;
}

}  // namespace velk::import
