// Source kinds by extension and the dispatch to each kind's reader.
#include "import/open/open_source.hpp"

#include "core/formula/letter_case.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/overloaded.hpp"
#include "import/source/file_bytes.hpp"
#include "import/words/import_words.hpp"
#include "import/words/table_width.hpp"

namespace velk::import {
namespace {

using core::value::Overloaded;

constexpr std::size_t preview_samples = 5;

}  // namespace

ImportResult<SourceKind> source_kind_of(const std::filesystem::path& path) {
  const std::string raw = core::value::display_path(path.extension());
  if (raw.size() <= 1)
    return std::unexpected(
        plain_error(core::value::display_path(path) + " has no file extension, so there is no telling what is in it"));
  const std::string ext = core::formula::ascii_lower(raw.substr(1));
  if (ext == "csv" || ext == "tsv" || ext == "txt") return SourceKind::delimited;
  if (ext == "dbf") return SourceKind::dbase;
  if (ext == "xls" || ext == "xlsx" || ext == "xlsm" || ext == "xlam" || ext == "xlsb" || ext == "ods")
    return SourceKind::spreadsheet;
  if (ext == "mdb" || ext == "accdb") return SourceKind::access;
  if (ext == "fp3" || ext == "fp5" || ext == "fp7" || ext == "fmp12") {
    return std::unexpected(plain_error(
        "." + ext +
        " files: this is a FileMaker file, which Velkora cannot read directly. In FileMaker, show all records and "
        "choose File → Export Records…, pick Comma-Separated Text and tick “Include field names”. Then import the "
        "file it makes here, one table at a time."));
  }
  if (ext == "apr" || ext == "vew") {
    return std::unexpected(plain_error(
        "." + ext +
        " files: this is a Lotus Approach view file — the forms, reports and joins, not the records. Approach kept "
        "the records in .dbf files in the same folder; import those here, then draw the forms and reports again."));
  }
  return std::unexpected(plain_error("Velkora does not know how to read ." + ext + " files"));
}

SourceKind kind_of(const OpenedSource& source) {
  return std::visit(Overloaded{
                        [](const DelimitedSource&) { return SourceKind::delimited; },
                        [](const DbfTable&) { return SourceKind::dbase; },
                        [](const WorkbookSource&) { return SourceKind::spreadsheet; },
                        [](const AccessSource&) { return SourceKind::access; },
                    },
                    source);
}

ImportResult<OpenedSource> open_source(const std::filesystem::path& path, const ReadOptions& options) {
  auto kind = source_kind_of(path);
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case SourceKind::delimited: {
      auto source = settle_csv_source(path, options);
      if (!source) return std::unexpected(std::move(source.error()));
      return OpenedSource{std::move(*source)};
    }
    case SourceKind::dbase: {
      auto header = read_dbf_header(path);
      if (!header) return std::unexpected(std::move(header.error()));
      // A header has room for more fields than a table.
      if (header->fields.size() > most_table_fields)
        return std::unexpected(plain_error("The table '" + file_name_text(path) + "' has " +
                                           std::to_string(header->fields.size()) + " fields, " +
                                           more_than_a_table_holds() + "."));
      DbfTable table{path, std::move(*header), std::nullopt};
      if (options.encoding) {
        table.chosen = encoding_for_label(*options.encoding);
        if (!table.chosen) return std::unexpected(stopping(words::encoding_unknown(*options.encoding)));
      }
      return OpenedSource{std::move(table)};
    }
    case SourceKind::spreadsheet: {
      auto book = open_workbook_source(path, options);
      if (!book) return std::unexpected(std::move(book.error()));
      return OpenedSource{std::move(*book)};
    }
    case SourceKind::access: {
      auto database = open_access_source(path, options);
      if (!database) return std::unexpected(std::move(database.error()));
      return OpenedSource{std::move(*database)};
    }
  }
  return std::unexpected(
      plain_error("Velkora does not know how to read " + core::value::display_path(path.extension()) + " files"));
}

ImportResult<SourcePreview> preview_source(const OpenedSource& source) {
  return std::visit(Overloaded{
                        [](const DelimitedSource& file) { return preview_csv(file, preview_samples); },
                        [](const DbfTable& table) { return preview_dbf(table, preview_samples); },
                        [](const WorkbookSource& book) { return preview_workbook(book, preview_samples); },
                        [](const AccessSource& database) { return preview_access(database, preview_samples); },
                    },
                    source);
}

ImportResult<SourcePreview> run_preview(const OpenedSource& source) {
  return std::visit(Overloaded{
                        [](const DelimitedSource& file) -> ImportResult<SourcePreview> {
                          auto warnings = csv_warnings(file);
                          if (!warnings) return std::unexpected(std::move(warnings.error()));
                          SourcePreview preview;
                          preview.warnings = std::move(*warnings);
                          return preview;
                        },
                        [](const DbfTable& table) { return dbf_run_preview(table); },
                        [&](const WorkbookSource&) { return preview_source(source); },
                        [&](const AccessSource&) { return preview_source(source); },
                    },
                    source);
}

ImportResult<RowsStreamed> stream_source_rows(const OpenedSource& source,
                                              const std::vector<core::value::FieldType>& types,
                                              const RowBatchSink& sink) {
  return std::visit(Overloaded{
                        [&](const DelimitedSource& file) { return stream_csv_values(file, types, sink); },
                        [&](const DbfTable& table) { return stream_dbf(table, types, sink); },
                        [&](const WorkbookSource& book) { return stream_workbook(book, types, sink); },
                        [&](const AccessSource& database) { return stream_access(database, types, sink); },
                    },
                    source);
}

ImportResult<std::uint64_t> count_source_rows(const OpenedSource& source,
                                              const std::vector<core::value::FieldType>& types) {
  using Count = ImportResult<std::uint64_t>;
  return std::visit(Overloaded{
                        // A delimited file's shape counts its rows without typing a cell.
                        [](const DelimitedSource& file) -> Count {
                          auto shape = csv_shape(file);
                          if (!shape) return std::unexpected(std::move(shape.error()));
                          return (*shape)->rows;
                        },
                        // A dBase table's rows are counted as they are read.
                        [&](const DbfTable&) -> Count {
                          auto streamed =
                              stream_source_rows(source, types, [](SourceRows&) -> ImportResult<void> { return {}; });
                          if (!streamed) return std::unexpected(std::move(streamed.error()));
                          return streamed->rows;
                        },
                        // A workbook's scan counted its rows.
                        [](const WorkbookSource& book) -> Count {
                          auto scan = scan_workbook(book);
                          if (!scan) return std::unexpected(std::move(scan.error()));
                          return (*scan)->rows;
                        },
                        // So did an Access table's.
                        [](const AccessSource& database) -> Count {
                          auto scan = scan_access(database);
                          if (!scan) return std::unexpected(std::move(scan.error()));
                          return (*scan)->rows;
                        },
                    },
                    source);
}

ImportResult<SourceRows> read_source_rows(const OpenedSource& source,
                                          const std::vector<core::value::FieldType>& types) {
  RowCollector all;
  auto streamed = stream_source_rows(source, types, all.sink());
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return all.take(std::move(*streamed));
}

}  // namespace velk::import
