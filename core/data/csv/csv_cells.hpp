// The cells of an exported CSV line: a value's text, the guard that keeps a spreadsheet from
// reading a text as a formula, and the quoting of cells that hold separators.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/statement.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/value.hpp"

namespace velk::core::data {

// A text that a spreadsheet would run gets an apostrophe in front; plain signed numbers stay.
bool csv_reads_as_formula(std::string_view text);

std::string csv_cell_text(const Value& value);

// Wrapped in double quotes (inner ones doubled) when it holds a comma, a double quote, CR or LF.
std::string csv_field(std::string_view text);

// Appends the text as a CSV field, as csv_field makes it, after an apostrophe when `guard` is set.
void append_csv_field(std::string& out, std::string_view text, bool guard = false);

// Appends the CSV field of one column of the statement's present row read as a field of `type`:
// the same bytes as csv_field(csv_cell_text(value_from_column(type, stored_value(stmt, column)))),
// written straight from SQLite's copy for each kind's usual storage, without a Value between.
void append_csv_column(std::string& out, const Statement& stmt, int column, const FieldType& type);

// The display names of the chosen fields, each made a CSV field and guarded as a text value is (an
// import makes names of a file's header row, which may hold a formula).
std::vector<std::string> csv_header_fields(const std::vector<FieldDef>& fields, const std::vector<std::size_t>& chosen);

// Appends the chosen fields of the statement's present row as the cells of one CSV line, joined by
// commas: the field at position p of `fields` is read from column `first + p`, as append_csv_column.
void append_csv_record(std::string& out, const Statement& row, int first, std::span<const std::size_t> chosen,
                       std::span<const FieldDef> fields);

}  // namespace velk::core::data
