// Access tables as import sources: the tables a database offers, each column's Access type and the
// field type proposed for it, values as sheet cells, and a table's preview and rows. A table is
// read as the reader sends it, once to scan it and again as its rows are sent, so neither its
// answer nor its rows are ever held whole.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/access/access_file.hpp"
#include "import/access/access_scan.hpp"
#include "import/records/import_answers.hpp"
#include "import/records/import_plan.hpp"
#include "import/sheet/sheet_cells.hpp"
#include "import/source/source_rows.hpp"

namespace velk::import {

struct AccessSource {
  std::filesystem::path path;
  std::shared_ptr<const AccessFile> database;  // open while the source lives
  std::vector<std::string> tables;             // its own tables, sorted
  std::vector<std::string> linked;             // linked tables, whose records are in another file
  std::optional<std::string> part;
  // The chosen table scanned once for the command that opened it: its preview and its count share
  // the scan, and the rows are read again as they are sent. A copy that chose another table scans
  // its own.
  mutable std::shared_ptr<const ScannedAccess> scanned;
};

// The tables of its own and the linked ones from the catalog: system and hidden objects, and names
// beginning with "MSys" or "~", left out; both lists sorted by their lower-cased names.
struct AccessTables {
  std::vector<std::string> own;
  std::vector<std::string> linked;
};
AccessTables access_tables(const std::vector<CatalogEntry>& catalog);

ImportResult<AccessSource> open_access_source(const std::filesystem::path& path, const ReadOptions& options);

// `dates` are of the column's cells in every row, which decide a date column's kind.
AccessColumn describe_access_column(const AccessColumnDef& column, const AccessDates& dates, bool access97);
SheetCell convert_access_value(const AccessValue& value);
// A row's cells as the values of their fields: as a workbook's, but a text keeps the spaces it
// was stored with wherever its field takes it whole.
std::vector<core::value::Value> access_typed_row(const std::vector<SheetCell>& cells,
                                                 const std::vector<core::value::FieldType>& types, RowBatcher& out);

// The chosen table scanned: once for a source and its choice of table.
ImportResult<std::shared_ptr<const AccessScan>> scan_access(const AccessSource& source);
ImportResult<SourcePreview> preview_access(const AccessSource& source, std::size_t limit);
ImportResult<SourceRows> read_access(const AccessSource& source, const std::vector<core::value::FieldType>& types);
// The typed values batch by batch.
ImportResult<RowsStreamed> stream_access(const AccessSource& source, const std::vector<core::value::FieldType>& types,
                                         const RowBatchSink& sink);

}  // namespace velk::import
