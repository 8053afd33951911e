// Workbooks as import sources: choosing the sheet, the rows and column names of its used area, and
// the preview and rows of an import.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/records/import_answers.hpp"
#include "import/records/import_plan.hpp"
#include "import/sheet/sheet_cells.hpp"
#include "import/sheet/workbook_reader.hpp"
#include "import/source/source_rows.hpp"

namespace velk::import {

struct SheetRows {
  std::string sheet;
  std::vector<std::string> names;
  CellRows rows;
  std::vector<std::uint64_t> row_numbers;
  bool header_taken = false;
  // The header guess would have taken the sheet's only row, which is kept as data instead.
  bool only_row_offered = false;
};

// What one reading of a whole sheet came to, without its rows: the columns kept and their names,
// what the preview says of them, and what a second reading needs to give the same rows.
struct SheetScan {
  std::string sheet;
  std::vector<std::string> names;
  std::vector<std::uint32_t> columns;       // the sheet's column of each name, ascending
  std::optional<std::uint32_t> header_row;  // the row taken as the names
  bool header_taken = false;
  bool only_row_offered = false;
  bool in_order = true;  // its rows came in order, so a reading can hand them on as read
  std::uint64_t rows = 0;
  std::vector<ColumnTally> tallies;  // per name, over every row
  std::vector<std::uint64_t> big;    // per name, the whole numbers too large to carry
  std::uint64_t errors = 0;
  std::vector<std::string> error_texts;  // the distinct errors, at most 8, in the order met
  std::uint64_t unsaved = 0;             // formulas saved without their results, left empty
  std::uint64_t passed_over = 0;         // cells the reader left out, past the columns the form holds
  CellRows first_rows;                   // the first rows, for samples: a cell per name
};

// The rows a scan keeps for the preview's samples.
inline constexpr std::size_t scan_sample_rows = 100;

// The scan of a sheet for a choice of sheet and header row.
struct ScannedSheet {
  std::optional<std::string> part;
  std::optional<bool> has_header;
  SheetScan scan;
};

struct WorkbookSource {
  std::filesystem::path path;
  std::vector<SheetInfo> sheets;
  std::optional<std::string> part;
  std::optional<bool> has_header;
  // The workbook opened, and its sheet scanned, once for the command that opened it: its preview,
  // widening and rows share the scan, and the rows are read again as they are sent. A copy whose
  // choice of sheet or header row differs scans its own.
  mutable std::shared_ptr<WorkbookReader> reader;
  mutable std::shared_ptr<const ScannedSheet> scanned;
};

ImportResult<WorkbookSource> open_workbook_source(const std::filesystem::path& path, const ReadOptions& options);

// Rows of only empty and error cells dropped, the header row taken or not, unnamed empty columns
// dropped and the rest named "Column n". None when no row is left.
std::optional<SheetRows> sheet_rows_of(const UsedArea& area, const std::string& sheet, std::optional<bool> has_header);

// The chosen sheet scanned: once for a source and its choice of sheet and header row.
ImportResult<std::shared_ptr<const SheetScan>> scan_workbook(const WorkbookSource& source);
// The chosen sheet's rows all at once, for a caller that needs them together.
ImportResult<SheetRows> open_workbook(const WorkbookSource& source);
ImportResult<SourcePreview> preview_workbook(const WorkbookSource& source, std::size_t limit);
ImportResult<SourceRows> read_workbook(const WorkbookSource& source, const std::vector<core::value::FieldType>& types);

// A row's cells as the values of their columns' types; a cell holding what its type cannot take
// becomes null and is counted in `out` as emptied.
std::vector<core::value::Value> typed_cell_row(const std::vector<SheetCell>& cells,
                                               const std::vector<core::value::FieldType>& types, RowBatcher& out);
// Every cell converted to its column's type; a cell holding what the type cannot take becomes null
// and is counted as emptied.
SourceRows rows_to_source_rows(const CellRows& rows, const std::vector<std::uint64_t>& row_numbers,
                               const std::vector<core::value::FieldType>& types);
// The same, handed on batch by batch, so the typed values of a long sheet are never all held.
ImportResult<RowsStreamed> stream_cell_rows(const CellRows& rows, const std::vector<std::uint64_t>& row_numbers,
                                            const std::vector<core::value::FieldType>& types, const RowBatchSink& sink);
ImportResult<RowsStreamed> stream_workbook(const WorkbookSource& source,
                                           const std::vector<core::value::FieldType>& types, const RowBatchSink& sink);

}  // namespace velk::import
