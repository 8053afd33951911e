// Columns whose numbers look written with "." between thousands or "," before the decimals.
#include "import/csv/number_marks.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/value/said/said_build.hpp"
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
  if (comma) {
    const std::string sample(*comma);
    if (as_text(type)) {
      return Remark{fmt::format("The numbers in '{}' look written with \",\" before the decimals ({}); an import reads "
                                "\".\" there, so they will come in as text, not as numbers. Write them with \".\" in "
                                "the file to bring them in as numbers.",
                                name, sample),
                    core::value::said("import.decimalCommaText", {{"column", name}, {"sample", sample}})};
    }
    if (!number_of(sample, type)) {
      return Remark{fmt::format("The numbers in '{}' look written with \",\" before the decimals ({}); an import reads "
                                "\".\" there, so such values will be left empty. Write them with \".\" in the file "
                                "to bring them in.",
                                name, sample),
                    core::value::said("import.decimalCommaEmpty", {{"column", name}, {"sample", sample}})};
    }
  }
  // A "." that always stands before three digits, and never elsewhere, reads as a mark between
  // thousands; the import reads it as the decimal point, so "1.000" becomes 1.
  if (dotted && !other_points) {
    const std::string sample(*dotted);
    if (const auto number = number_of(sample, type)) {
      return Remark{
          fmt::format("The numbers in '{}' look written with \".\" between thousands ({}); an import reads "
                      "\".\" as the decimal point, so {} will become {}. Write them without the marks in "
                      "the file if they are thousands.",
                      name, sample, sample, *number),
          core::value::said("import.dottedThousands", {{"column", name}, {"sample", sample}, {"becomes", *number}})};
    }
  }
  return std::nullopt;
}

}  // namespace velk::import
