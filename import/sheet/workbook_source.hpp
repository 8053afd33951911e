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

// A sheet's rows as they were read for a choice of sheet and header row.
struct ReadSheet {
  std::optional<std::string> part;
  std::optional<bool> has_header;
  SheetRows rows;
};

struct WorkbookSource {
  std::filesystem::path path;
  std::vector<SheetInfo> sheets;
  std::optional<std::string> part;
  std::optional<bool> has_header;
  // The workbook opened, and its sheet read, once for the command that opened it: its preview,
  // widening and rows all read the same sheet, so a large workbook is parsed once. A copy whose
  // choice of sheet or header row differs reads its own.
  mutable std::shared_ptr<WorkbookReader> reader;
  mutable std::shared_ptr<const ReadSheet> read;
};

ImportResult<WorkbookSource> open_workbook_source(const std::filesystem::path& path, const ReadOptions& options);

// Rows of only empty and error cells dropped, the header row taken or not, unnamed empty columns
// dropped and the rest named "Column n". None when no row is left.
std::optional<SheetRows> sheet_rows_of(const UsedArea& area, const std::string& sheet, std::optional<bool> has_header);

// The workbook opened and its sheet chosen and read: once for a source and its choice of sheet
// and header row, which its preview and its rows then share.
ImportResult<std::shared_ptr<const SheetRows>> open_workbook(const WorkbookSource& source);
ImportResult<SourcePreview> preview_workbook(const WorkbookSource& source, std::size_t limit);
ImportResult<SourceRows> read_workbook(const WorkbookSource& source, const std::vector<core::value::FieldType>& types);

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
