// Reading a settled delimited file: its rows of trimmed cells, its preview and its typed values.
#include <algorithm>

#include "core/value/utf8.hpp"
#include "import/csv/csv_records.hpp"
#include "import/csv/csv_source.hpp"
#include "import/source/file_bytes.hpp"
#include "import/source/suggested_name.hpp"
#include "import/typed/cell_value.hpp"
#include "import/typed/column_guess.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {

namespace {

ImportResult<CsvRows> read_rows_of(const DelimitedSource& source) {
  auto bytes = read_file_bytes(source.path);
  if (!bytes) return std::unexpected(with_file_name(source.path, std::move(bytes.error())));
  std::string_view rest = *bytes;
  TextEncoding encoding = source.encoding;
  // A mark at the start wins over the named encoding and is taken off.
  if (auto mark = byte_order_mark(rest)) {
    encoding = mark->encoding;
    rest.remove_prefix(mark->length);
  }
  const std::string text = decode_text(rest, encoding);
  auto records = parse_csv(text, source.delimiter);
  if (!records) return std::unexpected(with_file_name(source.path, reader_error(Reader::csv, records.error())));
  if (records->empty()) return std::unexpected(plain_error("the file has no rows"));
  std::size_t width = 0;
  for (const auto& r : *records) width = std::max(width, r.fields.size());
  CsvRows out;
  out.rows.reserve(records->size());
  for (auto& r : *records) {
    if (r.fields.size() < width && (!source.has_header || !out.rows.empty())) ++out.short_rows;
    std::vector<std::string> cells;
    cells.reserve(width);
    for (auto& f : r.fields) cells.emplace_back(core::value::trim_white_space(f));
    cells.resize(width);
    out.rows.push_back(std::move(cells));
    out.lines.push_back(r.line);
  }
  if (source.has_header) {
    out.names = std::move(out.rows.front());
    out.rows.erase(out.rows.begin());
    out.lines.erase(out.lines.begin());
  } else {
    for (std::size_t i = 1; i <= width; ++i) out.names.push_back("Column " + std::to_string(i));
  }
  return out;
}

std::vector<std::string> warnings_of(const DelimitedSource& source, const CsvRows& read) {
  std::vector<std::string> warnings;
  if (source.encoding_inferred && source.encoding.name != "UTF-8") {
    warnings.push_back("This file is not valid UTF-8, so it was read as " + source.encoding.name +
                       ". Check the sample values below for accented characters before importing.");
  }
  if (!source.has_header) {
    warnings.push_back(
        "The first row looks like data rather than column names, so columns have been numbered. Set a header row if "
        "that is wrong.");
  }
  const std::size_t short_rows = read.short_rows;
  if (short_rows >= 2 || (short_rows == 1 && read.rows.size() > 1)) {
    warnings.push_back((short_rows == 1 ? std::string("1 row has") : std::to_string(short_rows) + " rows have") +
                       " fewer values than there are columns; the missing ones will be left empty.");
  }
  return warnings;
}

}  // namespace

ImportResult<std::shared_ptr<const CsvRows>> read_csv_rows(const DelimitedSource& source) {
  if (source.read) return source.read;
  auto rows = read_rows_of(source);
  if (!rows) return std::unexpected(std::move(rows.error()));
  source.read = std::make_shared<const CsvRows>(std::move(*rows));
  return source.read;
}

ImportResult<std::vector<std::string>> csv_warnings(const DelimitedSource& source) {
  auto read = read_csv_rows(source);
  if (!read) return std::unexpected(std::move(read.error()));
  return warnings_of(source, **read);
}

ImportResult<SourcePreview> preview_csv(const DelimitedSource& source, std::size_t samples) {
  auto shared = read_csv_rows(source);
  if (!shared) return std::unexpected(std::move(shared.error()));
  const CsvRows* read = shared->get();
  SourcePreview preview;
  preview.suggested_name = suggested_table_name(source.path);
  preview.rows = read->rows.size();
  preview.encoding = source.encoding.name;
  preview.encoding_inferred = source.encoding_inferred;
  preview.warnings = warnings_of(source, *read);
  for (std::size_t j = 0; j < read->names.size(); ++j) {
    SourceColumn column;
    column.source_name = read->names[j].empty() ? "Column " + std::to_string(j + 1) : read->names[j];
    column.field_type = guess_column_type(read->rows, j);
    column.source_type = field_type_name(column.field_type);
    for (std::size_t r = 0; r < read->rows.size() && r < samples; ++r) {
      const std::string& cell = read->rows[r][j];
      column.samples.push_back(cell.empty() ? "\u2014" : cell);
    }
    column.shown.separator = !(std::holds_alternative<core::value::field_type::Integer>(column.field_type) &&
                               is_year_column(read->names[j], read->rows, j));
    preview.fields.push_back(std::move(column));
  }
  return preview;
}

ImportResult<SourceRows> read_csv_values(const DelimitedSource& source,
                                         const std::vector<core::value::FieldType>& types) {
  auto shared = read_csv_rows(source);
  if (!shared) return std::unexpected(std::move(shared.error()));
  const CsvRows* read = shared->get();
  if (read->names.size() != types.size())
    return std::unexpected(stopping(words::grew(read->names.size(), types.size())));
  SourceRows out;
  out.emptied.assign(types.size(), 0);
  out.row_numbers = read->lines;
  out.rows.reserve(read->rows.size());
  for (std::size_t r = 0; r < read->rows.size(); ++r) {
    std::vector<core::value::Value> values;
    values.reserve(types.size());
    for (std::size_t j = 0; j < types.size(); ++j) {
      const std::string& cell = read->rows[r][j];
      auto value = text_cell_value(cell, types[j]);
      if (!value && !cell.empty()) {
        ++out.emptied[j];
        out.emptied_cells.insert({r, j});
      }
      values.push_back(value ? std::move(*value) : core::value::Value::null());
    }
    out.rows.push_back(std::move(values));
  }
  return out;
}

}  // namespace velk::import
