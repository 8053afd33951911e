// One reading of an Access table gathered into its scan, without its rows: the columns described
// and those kept, the first rows' cells for the preview's samples, and the counts. The rows are
// read again as they are sent, so the table is never held whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/access/access_file.hpp"
#include "import/sheet/sheet_cells.hpp"

namespace velk::import {

// What a date column's cells say of its kind, gathered a cell at a time over every row.
struct AccessDates {
  bool dates = true;  // every cell that holds something a date without a time
  bool times = true;  // every cell that holds something a time of day
  void add(const SheetCell& cell);
  core::value::FieldType kind() const;
};

// One column: its Access type in words and the field type proposed, none when it is left out.
struct AccessColumn {
  std::string name;
  std::string source_type;
  std::optional<core::value::FieldType> kind;
  bool money = false;
};

// What one reading of a table came to, without its rows: its columns described and those kept,
// the first rows' cells for samples, and its counts.
struct AccessScan {
  std::string name;
  std::vector<AccessColumnDef> defs;            // as the reader gave them
  std::vector<AccessColumn> columns;            // every column, kept or not
  std::vector<std::size_t> kept;                // positions of the kept columns
  std::vector<std::string> unreadable_columns;  // left out for values the reader could not read
  std::vector<bool> years;                      // per kept column: its values are years
  CellRows first_rows;                          // the kept columns' cells of the first rows
  std::uint64_t rows = 0;
  std::uint64_t unreadable = 0;  // rows the table counts that could not be read
  std::uint64_t counted = 0;     // rows the table says it holds
};

// The rows a scan keeps for the preview's samples.
inline constexpr std::size_t access_sample_rows = 100;

// The scan of a table for a choice of table.
struct ScannedAccess {
  std::optional<std::string> part;
  AccessScan scan;
};

// Reads the table `name` of `file` (at `path`, for the words) once, a row at a time.
ImportResult<AccessScan> scan_access_table(const AccessFile& file, const std::string& name,
                                           const std::filesystem::path& path);

}  // namespace velk::import
