// Opening an import source by its extension, and reading its preview and rows by its kind.
#pragma once

#include <filesystem>
#include <variant>
#include <vector>

#include "core/value/fields/field_type.hpp"
#include "import/access/access_source.hpp"
#include "import/csv/csv_source.hpp"
#include "import/dbase/dbf_table.hpp"
#include "import/records/import_answers.hpp"
#include "import/records/import_plan.hpp"
#include "import/sheet/workbook_source.hpp"
#include "import/source/source_rows.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

// The kind by the final extension, ASCII case ignored; refusals carry their advice.
ImportResult<SourceKind> source_kind_of(const std::filesystem::path& path);

using OpenedSource = std::variant<DelimitedSource, DbfTable, WorkbookSource, AccessSource>;

SourceKind kind_of(const OpenedSource& source);
ImportResult<OpenedSource> open_source(const std::filesystem::path& path, const ReadOptions& options);
// At most 5 sample rows.
ImportResult<SourcePreview> preview_source(const OpenedSource& source);
// What a run reports of the preview: its warnings and the records skipped as deleted (the rest of
// the preview is left empty, so a delimited file's columns are not typed again).
ImportResult<SourcePreview> run_preview(const OpenedSource& source);
ImportResult<SourceRows> read_source_rows(const OpenedSource& source, const std::vector<core::value::FieldType>& types);
// The same rows handed on batch by batch, so that no more than a batch of typed values is held.
ImportResult<RowsStreamed> stream_source_rows(const OpenedSource& source,
                                              const std::vector<core::value::FieldType>& types,
                                              const RowBatchSink& sink);
// How many rows such a reading hands on, the file read through once without keeping them.
ImportResult<std::uint64_t> count_source_rows(const OpenedSource& source,
                                              const std::vector<core::value::FieldType>& types);

}  // namespace velk::import
