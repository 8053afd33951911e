// The field type proposed for a column of a delimited file, and the English names of field types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/fields/field_type.hpp"
#include "import/typed/year_name.hpp"

namespace velk::import {

using TextRows = std::vector<std::vector<std::string>>;  // cells already trimmed

// What a guess needs of a whole column beyond its first rows, gathered cell by cell so a long file
// need not be held: its longest cell and whether every cell is a year.
struct ColumnSpan {
  std::size_t longest = 0;  // in characters
  bool years_only = true;   // every non-empty cell a whole number from 1900 to 2100
  bool any = false;         // a non-empty cell was seen
  void add(std::string_view cell);
};
ColumnSpan column_span(const TextRows& rows, std::size_t column);

// The rows a guess of a column's type reads from the start of the file.
inline constexpr std::size_t guess_rows = 500;

// Decided from the non-empty cells of the first 500 rows; a text is sized over all rows.
core::value::FieldType guess_column_type(const TextRows& rows, std::size_t column);
// The same from the first rows alone and the span of the whole column.
core::value::FieldType guess_column_type(const TextRows& first_rows, std::size_t column, const ColumnSpan& whole);

// The most places after a point among plain decimal numerals, when it is from 1 to 9.
std::optional<std::uint8_t> decimal_scale(const std::vector<std::string>& values);
// The same gathered a value at a time.
class DecimalScale {
 public:
  void add(std::string_view value);
  // The values of `later` as if added after these.
  void add(const DecimalScale& later);
  std::optional<std::uint8_t> scale() const;

 private:
  bool plain_ = true;
  std::size_t most_ = 0;
};

// Text up to 64, 128 or 256 characters by the longest cell, or memo from 256 on.
core::value::FieldType text_field_size(const TextRows& rows, std::size_t column);

// "text (up to 64)", "number with 2 decimal place(s)", "date", ...
std::string field_type_name(const core::value::FieldType& type);

// An integer column named like a year whose cells are all years from 1900 to 2100.
bool is_year_column(std::string_view name, const TextRows& rows, std::size_t column);
bool is_year_column(std::string_view name, const ColumnSpan& whole);

}  // namespace velk::import
