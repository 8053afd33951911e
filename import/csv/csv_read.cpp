// Reading a settled delimited file: its rows of trimmed cells, its preview and its typed values.
#include <algorithm>
#include <map>
#include <utility>

#include "core/value/text/utf8.hpp"
#include "import/csv/csv_records.hpp"
#include "import/csv/csv_source.hpp"
#include "import/csv/csv_stream.hpp"
#include "import/csv/number_marks.hpp"
#include "import/source/file_bytes.hpp"
#include "import/source/suggested_name.hpp"
#include "import/typed/cell_value.hpp"
#include "import/typed/column_guess.hpp"
#include "import/words/import_words.hpp"
#include "import/words/table_width.hpp"

namespace velk::import {

namespace {

ImportResult<CsvRecordStream> open_records(const DelimitedSource& source) {
  return CsvRecordStream::open(source.path, source.encoding, source.delimiter);
}

// A number written with the chosen mark before its decimals as the plain number it shows; any
// other cell as it is.
void read_marks(std::string& cell, std::optional<char> decimal_mark) {
  if (!decimal_mark) return;
  if (auto plain = plain_number_under(core::value::trim_white_space(cell), *decimal_mark)) cell = std::move(*plain);
}

// The record's values are taken, not copied: the record is read into afresh at the next step.
std::vector<std::string> trimmed_cells(CsvRecord& record, std::size_t width, std::optional<char> decimal_mark = {}) {
  std::vector<std::string> cells;
  cells.reserve(width);
  for (auto& f : record.fields) {
    const std::string_view kept = core::value::trim_white_space(f);
    if (kept.size() == f.size()) {
      cells.push_back(std::move(f));
    } else {
      cells.emplace_back(kept);
    }
    read_marks(cells.back(), decimal_mark);
  }
  cells.resize(width);
  return cells;
}

// Hands `take` each record after the header line, in the file's order; the first failure, of the reading or of
// `take` (an ImportResult<void>), ends the walk with it.
template <class Take>
ImportResult<void> each_data_record(const DelimitedSource& source, Take&& take) {
  auto records = open_records(source);
  if (!records) return std::unexpected(std::move(records.error()));
  bool header = source.has_header;
  CsvRecord record;
  for (;;) {
    auto more = records->next(record);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    if (std::exchange(header, false)) continue;
    if (auto taken = take(record); !taken) return taken;
  }
}

std::vector<std::string> numbered_names(std::size_t width) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= width; ++i) names.push_back("Column " + std::to_string(i));
  return names;
}

ImportResult<CsvShape> read_shape_of(const DelimitedSource& source) {
  auto records = open_records(source);
  if (!records) return std::unexpected(std::move(records.error()));
  // The width is only known at the end, so data rows are counted by their length.
  std::map<std::size_t, std::uint64_t> rows_by_length;
  std::size_t width = 0;
  bool any = false;
  CsvShape shape;
  CsvRecord record;
  for (;;) {
    auto more = records->next(record);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    width = std::max(width, record.fields.size());
    if (!any && source.has_header) {
      shape.names = trimmed_cells(record, record.fields.size());
    } else {
      ++rows_by_length[record.fields.size()];
      ++shape.rows;
    }
    any = true;
  }
  if (!any) return std::unexpected(plain_error("the file has no rows"));
  // Refused here, where every reading starts, rather than by the table it would make at the end.
  if (width > most_table_fields)
    return std::unexpected(plain_error("The file '" + file_name_text(source.path) + "' has " + std::to_string(width) +
                                       " columns, " + more_than_a_table_holds() +
                                       ". Split its columns between two files, each with the column that tells its "
                                       "rows apart, and import each file on its own."));
  for (const auto& [length, count] : rows_by_length) {
    if (length < width) shape.short_rows += count;
  }
  if (source.has_header) {
    shape.names.resize(width);
  } else {
    shape.names = numbered_names(width);
  }
  return shape;
}

ImportResult<CsvRows> read_rows_of(const DelimitedSource& source) {
  auto shape = csv_shape(source);
  if (!shape) return std::unexpected(std::move(shape.error()));
  const std::size_t width = (*shape)->names.size();
  CsvRows out;
  out.names = (*shape)->names;
  out.short_rows = (*shape)->short_rows;
  out.rows.reserve((*shape)->rows);
  auto walked = each_data_record(source, [&](CsvRecord& record) -> ImportResult<void> {
    out.rows.push_back(trimmed_cells(record, width, source.decimal_mark));
    out.lines.push_back(record.line);
    return {};
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return out;
}

std::vector<std::string> warnings_of(const DelimitedSource& source, std::size_t short_rows, std::uint64_t rows) {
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
  if (short_rows >= 2 || (short_rows == 1 && rows > 1)) {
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

ImportResult<std::shared_ptr<const CsvShape>> csv_shape(const DelimitedSource& source) {
  if (source.shape) return source.shape;
  auto shape = read_shape_of(source);
  if (!shape) return std::unexpected(std::move(shape.error()));
  source.shape = std::make_shared<const CsvShape>(std::move(*shape));
  return source.shape;
}

ImportResult<std::vector<std::string>> csv_warnings(const DelimitedSource& source) {
  auto shape = csv_shape(source);
  if (!shape) return std::unexpected(std::move(shape.error()));
  return warnings_of(source, (*shape)->short_rows, (*shape)->rows);
}

// The guess reads the first rows whole and only a span of each column beyond them, so a preview of
// a long file holds no more than those rows.
ImportResult<SourcePreview> preview_csv(const DelimitedSource& source, std::size_t samples) {
  auto shape = csv_shape(source);
  if (!shape) return std::unexpected(std::move(shape.error()));
  const std::vector<std::string>& names = (*shape)->names;
  const std::size_t width = names.size();
  TextRows first_rows;
  std::vector<ColumnSpan> spans(width);
  auto walked = each_data_record(source, [&](CsvRecord& record) -> ImportResult<void> {
    std::vector<std::string> cells = trimmed_cells(record, width, source.decimal_mark);
    for (std::size_t j = 0; j < width; ++j) spans[j].add(cells[j]);
    if (first_rows.size() < std::max(guess_rows, samples)) first_rows.push_back(std::move(cells));
    return {};
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  SourcePreview preview;
  preview.suggested_name = suggested_table_name(source.path);
  preview.rows = (*shape)->rows;
  preview.encoding = source.encoding.name;
  preview.encoding_inferred = source.encoding_inferred;
  if (source.encoding_other) preview.encoding_other = source.encoding_other->name;
  preview.warnings = warnings_of(source, (*shape)->short_rows, (*shape)->rows);
  for (std::size_t j = 0; j < width; ++j) {
    SourceColumn column;
    column.source_name = names[j].empty() ? "Column " + std::to_string(j + 1) : names[j];
    column.field_type = guess_column_type(first_rows, j, spans[j]);
    column.source_type = field_type_name(column.field_type);
    {
      std::vector<std::string_view> read;
      for (const auto& row : first_rows) read.push_back(row[j]);
      if (auto remark = number_marks_remark(column.source_name, read, column.field_type)) {
        preview.remarks.push_back(std::move(*remark));
      }
    }
    // The column's cells are not read again once its type is guessed.
    for (std::size_t r = 0; r < first_rows.size() && r < samples; ++r) {
      std::string& cell = first_rows[r][j];
      column.samples.push_back(cell.empty() ? "\u2014" : std::move(cell));
    }
    column.shown.separator = !(std::holds_alternative<core::value::field_type::Integer>(column.field_type) &&
                               is_year_column(names[j], spans[j]));
    preview.fields.push_back(std::move(column));
  }
  return preview;
}

ImportResult<RowsStreamed> stream_csv_values(const DelimitedSource& source,
                                             const std::vector<core::value::FieldType>& types,
                                             const RowBatchSink& sink) {
  auto shape = csv_shape(source);
  if (!shape) return std::unexpected(std::move(shape.error()));
  const std::size_t width = (*shape)->names.size();
  if (width != types.size()) return std::unexpected(stopping(words::grew(width, types.size())));
  RowBatcher out(types.size(), sink);
  auto walked = each_data_record(source, [&](CsvRecord& record) -> ImportResult<void> {
    std::vector<core::value::Value> values;
    values.reserve(types.size());
    for (std::size_t j = 0; j < types.size(); ++j) {
      const bool held = j < record.fields.size() && !core::value::trim_white_space(record.fields[j]).empty();
      if (held) read_marks(record.fields[j], source.decimal_mark);
      // The value is taken from the record, which is read into afresh at the next step.
      auto value = held ? text_cell_value(std::move(record.fields[j]), types[j]) : std::nullopt;
      if (!value && held) out.emptied(j);
      values.push_back(value ? std::move(*value) : core::value::Value::null());
    }
    return out.add(std::move(values), record.line);
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return out.finish();
}

ImportResult<SourceRows> read_csv_values(const DelimitedSource& source,
                                         const std::vector<core::value::FieldType>& types) {
  RowCollector all;
  auto streamed = stream_csv_values(source, types, all.sink());
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return all.take(std::move(*streamed));
}

}  // namespace velk::import
