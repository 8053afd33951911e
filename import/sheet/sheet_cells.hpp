// Cells of a workbook sheet: what a workbook reader gives, the cell an import keeps, and the texts,
// words and types read from cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/value/fields/field_type.hpp"
#include "import/typed/column_guess.hpp"

namespace velk::import {

// One cell as a workbook reader gives it.
namespace raw_cell {
struct Empty {};
struct Integer {
  std::int64_t value;
};
struct Float {
  double value;
};
struct Text {
  std::string value;
};
struct Boolean {
  bool value;
};
// Days since the workbook's epoch with the time as the fraction, already moved to the 1900 system.
struct Serial {
  double days;
  bool duration;
};
struct IsoDateTime {
  std::string value;
};
struct IsoDuration {
  std::string value;
};
struct Error {
  std::string value;
};
// A formula saved without its result (as a program that does not calculate writes one).
struct Unsaved {};
}  // namespace raw_cell

using RawCell =
    std::variant<raw_cell::Empty, raw_cell::Integer, raw_cell::Float, raw_cell::Text, raw_cell::Boolean,
                 raw_cell::Serial, raw_cell::IsoDateTime, raw_cell::IsoDuration, raw_cell::Error, raw_cell::Unsaved>;

struct SheetCell {
  enum class Kind : std::uint8_t { empty, error, big_whole, text, boolean, integer, number, decimal_text, date, time };
  Kind kind = Kind::empty;
  std::string text;                 // error, text, decimal text, the date of a date, time
  std::optional<std::string> time;  // the time of a date, when it has one
  std::int64_t integer = 0;
  double number = 0;  // number and big whole number
  bool boolean = false;
  bool unsaved = false;  // empty, for a formula saved without its result

  bool holds_something() const { return kind != Kind::empty && kind != Kind::error; }
};

SheetCell convert_cell(const RawCell& cell);

// The text a field of the type would show; none for empty, error and too large cells.
std::optional<std::string> cell_text(const SheetCell& cell, const core::value::FieldType& target);
// What the preview shows for the cell.
std::string cell_sample_text(const SheetCell& cell);

using CellRows = std::vector<std::vector<SheetCell>>;

// What the words, the proposed type and the year test of a column need of its cells, gathered a
// cell at a time so a long sheet need not be held.
class ColumnTally {
 public:
  void add(const SheetCell& cell);
  // The cells of `later` as if added after these.
  void add(const ColumnTally& later);
  std::string words() const;
  core::value::FieldType guess() const;
  core::value::FieldType text_type() const;
  bool years() const { return any_value_ && years_; }
  // Some cell holds a value or an error.
  bool filled() const { return filled_; }
  // Dates and times of day side by side and nothing else, which no one type holds, so the column
  // comes in as text.
  bool dates_beside_times() const;

 private:
  std::vector<std::string> words_;  // in the order met
  std::uint64_t longest_ = 0;
  bool any_ = false, any_text_ = false, all_boolean_ = true, all_numeric_ = true, all_whole_ = true, all_dates_ = true,
       any_time_ = false, all_times_ = true;
  DecimalScale decimal_;
  bool any_value_ = false, years_ = true;
  bool filled_ = false;
};

// "whole numbers, numbers and text", "dates, some with a time", "empty".
std::string column_words(const CellRows& rows, std::size_t column);
// Text up to 64, 128 or 256 characters by the longest cell, or memo from 256 on.
core::value::FieldType text_type_for_column(const CellRows& rows, std::size_t column);
// The proposed type of a column, from the kinds of the cells that hold something.
core::value::FieldType guess_sheet_column_type(const CellRows& rows, std::size_t column);

// A column with at least one value, every value (an error included) a whole number from 1900 to 2100.
bool is_year_cells(const CellRows& rows, std::size_t column);

// 12.500 gives 12.5, 12.000 gives 12 and -0 gives 0.
SheetCell normalise_decimal_text(std::string_view text);

// Names in single quotes: 'Jan', 'Feb' and 'Mar'.
std::string quoted_list_text(const std::vector<std::string>& names);

// Calendar parts of a date-time counted in days since 30 December 1899.
struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
DateParts ole_date_parts(double days);

}  // namespace velk::import
