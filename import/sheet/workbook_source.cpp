// Choosing a workbook's sheet, scanning it once for its named columns and preview, and reading its
// rows again as they are sent.
#include "import/sheet/workbook_source.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "import/source/suggested_name.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/typed/cell_value.hpp"
#include "import/typed/column_guess.hpp"
#include "import/words/import_words.hpp"
#include "import/words/table_width.hpp"

namespace velk::import {
namespace {

using Kind = SheetCell::Kind;
// A row's cells converted, each with its sheet column.
using SparseRow = std::vector<std::pair<std::uint32_t, SheetCell>>;

bool names_the_columns(const SparseRow& row) {
  return std::all_of(row.begin(), row.end(), [](const auto& placed) {
    const SheetCell& c = placed.second;
    if (c.kind == Kind::empty || c.kind == Kind::error) return true;
    return c.kind == Kind::text && !is_number_form(c.text);
  });
}

// None for a row without a cell that holds something or an error: such a row is dropped.
std::optional<SparseRow> converted(const SheetRow& row) {
  SparseRow out;
  out.reserve(row.cells.size());
  bool any = false;
  for (const auto& [column, raw] : row.cells) {
    out.emplace_back(column, convert_cell(raw));
    // A row of error cells alone is a row of the sheet, as a person sees it: kept, so that its
    // errors are counted and said like any others, and its cells come in empty.
    any = any || out.back().second.holds_something() || out.back().second.kind == Kind::error ||
          out.back().second.unsaved;
  }
  if (!any) return std::nullopt;
  return out;
}

// The cells of a row at the columns kept, in their order; both lists ascend.
std::vector<SheetCell> kept_cells(SparseRow row, const std::vector<std::uint32_t>& columns) {
  std::vector<SheetCell> out(columns.size());
  std::size_t at = 0;
  for (auto& [column, cell] : row) {
    while (at < columns.size() && columns[at] < column) ++at;
    if (at == columns.size()) break;
    if (columns[at] == column) out[at] = std::move(cell);
  }
  return out;
}

struct ErrorsMet {
  std::uint64_t count = 0;
  std::vector<std::string> texts;  // distinct, at most 8, in the order met
  void add(const SheetCell& cell) {
    if (cell.kind != Kind::error) return;
    ++count;
    if (texts.size() < 8 && std::find(texts.begin(), texts.end(), cell.text) == texts.end()) texts.push_back(cell.text);
  }
};

// One reading of a sheet's rows gathered into its scan. The first row that holds something is
// kept aside until the end, when the header guess can know whether it is the only row.
class SheetScanner {
 public:
  SheetScanner(std::string sheet, std::optional<bool> has_header) : sheet_(std::move(sheet)), has_header_(has_header) {}

  bool take(const SheetRow& row) {
    passed_over_ += row.passed_over;
    if (!row.cells.empty()) first_column_ = std::min(first_column_, row.cells.front().first);
    auto cells = converted(row);
    if (!cells) return true;
    if (!first_) {
      first_number_ = row.number;
      first_ = std::move(*cells);
      return true;
    }
    ++rest_rows_;
    for (const auto& [column, cell] : *cells) {
      auto& c = rest_[column];
      c.tally.add(cell);
      if (cell.kind == Kind::big_whole) ++c.big;
      errors_.add(cell);
      if (cell.unsaved) ++unsaved_;
    }
    if (samples_.size() < scan_sample_rows) samples_.push_back(std::move(*cells));
    return true;
  }

  // A second reading starts: what the first took goes.
  void restart() {
    *this = SheetScanner(std::move(sheet_), has_header_);
    in_order_ = false;
  }

  SheetScan finish() && {
    SheetScan scan;
    scan.sheet = sheet_;
    scan.in_order = in_order_;
    scan.passed_over = passed_over_;
    if (!first_) return scan;
    scan.header_taken = has_header_.value_or(names_the_columns(*first_));
    // A guess that would take a sheet's only row as names leaves nothing to import; the row is
    // offered as data instead, and the preview says so.
    if (!has_header_ && scan.header_taken && rest_rows_ == 0) {
      scan.header_taken = false;
      scan.only_row_offered = true;
    }
    if (scan.header_taken) scan.header_row = first_number_;
    scan.rows = rest_rows_ + (scan.header_taken ? 0 : 1);
    ErrorsMet errors;
    if (!scan.header_taken)
      for (const auto& placed : *first_) errors.add(placed.second);
    for (const auto& text : errors_.texts)
      if (errors.texts.size() < 8 && std::find(errors.texts.begin(), errors.texts.end(), text) == errors.texts.end())
        errors.texts.push_back(text);
    scan.errors = errors.count + errors_.count;
    scan.error_texts = std::move(errors.texts);
    scan.unsaved = unsaved_;
    if (!scan.header_taken)
      for (const auto& placed : *first_) scan.unsaved += placed.second.unsaved ? 1 : 0;

    // Every column a kept row gives a cell, ascending: the first row's and the others'.
    std::vector<std::uint32_t> columns;
    for (const auto& placed : *first_) columns.push_back(placed.first);
    for (const auto& placed : rest_) columns.push_back(placed.first);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::size_t in_first = 0;
    for (const auto column : columns) {
      const SheetCell empty;
      while (in_first < first_->size() && (*first_)[in_first].first < column) ++in_first;
      const SheetCell& first =
          in_first < first_->size() && (*first_)[in_first].first == column ? (*first_)[in_first].second : empty;
      const auto rest = rest_.find(column);
      ColumnTally tally;
      std::uint64_t big = 0;
      std::optional<std::string> name;
      if (scan.header_taken) {
        name = cell_text(first, core::value::field_type::Memo{});
      } else {
        tally.add(first);
        if (first.kind == Kind::big_whole) ++big;
      }
      if (rest != rest_.end()) {
        tally.add(rest->second.tally);
        big += rest->second.big;
      }
      // A column the file fills with error cells alone is still a column of the file: its values
      // come in empty, and the preview names the errors.
      if (!name && !tally.filled()) continue;
      // Unnamed columns are numbered by their place in the used area, counting the columns that
      // hold no cell at all, as a person sees them in the sheet.
      scan.names.push_back(name ? *name : "Column " + std::to_string(column - first_column_ + 1));
      scan.columns.push_back(column);
      scan.tallies.push_back(std::move(tally));
      scan.big.push_back(big);
    }
    if (!scan.header_taken) scan.first_rows.push_back(kept_cells(std::move(*first_), scan.columns));
    for (auto& row : samples_) {
      if (scan.first_rows.size() >= scan_sample_rows) break;
      scan.first_rows.push_back(kept_cells(std::move(row), scan.columns));
    }
    return scan;
  }

 private:
  struct ColumnScan {
    ColumnTally tally;
    std::uint64_t big = 0;
  };
  std::string sheet_;
  std::optional<bool> has_header_;
  bool in_order_ = true;
  std::uint32_t first_column_ = most_sheet_columns;
  std::optional<SparseRow> first_;
  std::uint32_t first_number_ = 0;
  std::uint64_t rest_rows_ = 0;
  std::map<std::uint32_t, ColumnScan> rest_;
  ErrorsMet errors_;
  std::uint64_t unsaved_ = 0;
  std::uint64_t passed_over_ = 0;
  std::vector<SparseRow> samples_;
};

using RowsReading = std::function<ImportResult<void>(const SheetRowSink&, const std::function<void()>&, bool)>;

ImportResult<SheetScan> scan_rows(const RowsReading& read, const std::string& sheet, std::optional<bool> has_header) {
  SheetScanner scanner(sheet, has_header);
  auto read_rows = read([&](SheetRow& row) { return scanner.take(row); }, [&] { scanner.restart(); }, false);
  if (!read_rows) return std::unexpected(std::move(read_rows.error()));
  return std::move(scanner).finish();
}

// The rows of a second reading that the scan keeps, each with its number, as cells at the kept
// columns; `each` returns false to stop.
ImportResult<void> kept_rows(const RowsReading& read, const SheetScan& scan,
                             const std::function<bool(std::vector<SheetCell>, std::uint32_t)>& each) {
  return read(
      [&](SheetRow& row) {
        if (scan.header_row && row.number == *scan.header_row) return true;
        auto cells = converted(row);
        if (!cells) return true;
        return each(kept_cells(std::move(*cells), scan.columns), row.number);
      },
      {}, !scan.in_order);
}

RowsReading reading_of(WorkbookReader& reader, const std::string& name) {
  return [&reader, name](const SheetRowSink& sink, const std::function<void()>& restart, bool whole) {
    return reader.each_row(name, sink, restart, whole);
  };
}

ImportResult<SheetRows> rows_of(const RowsReading& read, const SheetScan& scan) {
  SheetRows out;
  out.sheet = scan.sheet;
  out.names = scan.names;
  out.header_taken = scan.header_taken;
  out.only_row_offered = scan.only_row_offered;
  auto read_rows = kept_rows(read, scan, [&](std::vector<SheetCell> cells, std::uint32_t number) {
    out.rows.push_back(std::move(cells));
    out.row_numbers.push_back(number);
    return true;
  });
  if (!read_rows) return std::unexpected(std::move(read_rows.error()));
  return out;
}

}  // namespace

ImportResult<WorkbookSource> open_workbook_source(const std::filesystem::path& path, const ReadOptions& options) {
  auto reader = open_workbook_reader(path);
  if (!reader) return std::unexpected(std::move(reader.error()));
  WorkbookSource source;
  source.path = path;
  source.sheets = (*reader)->sheets();
  source.part = options.part;
  source.has_header = options.has_header;
  source.reader = std::move(*reader);
  return source;
}

std::optional<SheetRows> sheet_rows_of(const UsedArea& area, const std::string& sheet, std::optional<bool> has_header) {
  const RowsReading read = [&](const SheetRowSink& sink, const std::function<void()>&, bool) -> ImportResult<void> {
    for (std::size_t r = 0; r < area.rows.size(); ++r) {
      SheetRow row;
      row.number = area.first_row + static_cast<std::uint32_t>(r);
      for (std::size_t c = 0; c < area.rows[r].size() && c < area.columns.size(); ++c)
        if (!std::holds_alternative<raw_cell::Empty>(area.rows[r][c]))
          row.cells.emplace_back(area.columns[c], area.rows[r][c]);
      if (!row.cells.empty() && !sink(row)) break;
    }
    return {};
  };
  auto scan = scan_rows(read, sheet, has_header);
  if (!scan || (scan->rows == 0 && !scan->header_taken)) return std::nullopt;
  auto rows = rows_of(read, *scan);
  if (!rows) return std::nullopt;
  return std::move(*rows);
}

namespace {

// A sheet with more columns than a table can take is refused before any preview offers them.
ImportResult<SheetScan> within_table_width(SheetScan scan) {
  if (scan.names.size() <= most_table_fields) return scan;
  return std::unexpected(plain_error("The sheet '" + scan.sheet + "' has " + std::to_string(scan.names.size()) +
                                     " columns that hold values, " + more_than_a_table_holds() +
                                     ". Move some of its columns to another sheet, save the workbook, and import each "
                                     "sheet on its own."));
}

ImportResult<WorkbookReader*> reader_of(const WorkbookSource& source) {
  if (!source.reader) {
    auto reader = open_workbook_reader(source.path);
    if (!reader) return std::unexpected(std::move(reader.error()));
    source.reader = std::move(*reader);
  }
  return source.reader.get();
}

bool holds_rows(const SheetScan& scan) { return scan.rows != 0 || !scan.names.empty(); }

ImportResult<SheetScan> scan_chosen_sheet(const WorkbookSource& source) {
  auto opened = reader_of(source);
  if (!opened) return std::unexpected(std::move(opened.error()));
  WorkbookReader& reader = **opened;
  const auto& sheets = reader.sheets();
  if (source.part) {
    const bool known =
        std::any_of(sheets.begin(), sheets.end(), [&](const SheetInfo& s) { return s.name == *source.part; });
    if (!known) {
      std::vector<std::string> names;
      for (const auto& s : sheets) names.push_back(s.name);
      return std::unexpected(plain_error("There is no sheet called '" + *source.part +
                                         "' in this workbook; its sheets are " + quoted_list_text(names) + "."));
    }
    auto scan = scan_rows(reading_of(reader, *source.part), *source.part, source.has_header);
    if (!scan) return std::unexpected(std::move(scan.error()));
    if (!holds_rows(*scan)) return std::unexpected(plain_error("The sheet '" + *source.part + "' has no rows."));
    return within_table_width(std::move(*scan));
  }
  for (const bool hidden : {false, true}) {
    for (const auto& sheet : sheets) {
      if (sheet.hidden != hidden) continue;
      auto scan = scan_rows(reading_of(reader, sheet.name), sheet.name, source.has_header);
      if (!scan) return std::unexpected(std::move(scan.error()));
      if (holds_rows(*scan)) return within_table_width(std::move(*scan));
    }
  }
  return std::unexpected(plain_error("No sheet of this workbook has any rows."));
}

}  // namespace

ImportResult<std::shared_ptr<const SheetScan>> scan_workbook(const WorkbookSource& source) {
  const auto& kept = source.scanned;
  if (!kept || kept->part != source.part || kept->has_header != source.has_header) {
    auto scan = scan_chosen_sheet(source);
    if (!scan) return std::unexpected(std::move(scan.error()));
    source.scanned =
        std::make_shared<const ScannedSheet>(ScannedSheet{source.part, source.has_header, std::move(*scan)});
  }
  return std::shared_ptr<const SheetScan>(source.scanned, &source.scanned->scan);
}

ImportResult<SheetRows> open_workbook(const WorkbookSource& source) {
  auto scan = scan_workbook(source);
  if (!scan) return std::unexpected(std::move(scan.error()));
  auto reader = reader_of(source);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return rows_of(reading_of(**reader, (*scan)->sheet), **scan);
}

ImportResult<SourcePreview> preview_workbook(const WorkbookSource& source, std::size_t limit) {
  auto scanned = scan_workbook(source);
  if (!scanned) return std::unexpected(std::move(scanned.error()));
  const SheetScan& sheet = **scanned;
  SourcePreview preview;
  preview.suggested_name = source.sheets.size() < 2 ? suggested_table_name(source.path) : sheet.sheet;
  preview.rows = sheet.rows;
  preview.encoding = "UTF-8";
  for (const auto& s : source.sheets) preview.parts.push_back(s.name);
  preview.part = sheet.sheet;
  if (sheet.only_row_offered) {
    preview.warnings.push_back(
        "The sheet has only one row, so it is offered as data rather than as column names. Set a header row if it "
        "names the columns.");
  } else if (!sheet.header_taken) {
    preview.warnings.push_back(
        "The first row looks like data rather than column names, so columns have been numbered. Set a header row if "
        "that is wrong.");
  }
  const auto& error_texts = sheet.error_texts;
  const auto which = [&] {
    std::string list;
    for (std::size_t i = 0; i < error_texts.size(); ++i)
      list += (i == 0 ? "" : i + 1 == error_texts.size() ? " and " : ", ") + error_texts[i];
    return (error_texts.size() == 1 ? " The error is " : " The errors are ") + list + ".";
  };
  if (sheet.errors == 1) {
    preview.warnings.push_back("1 cell holds an error such as #N/A rather than a value; it will be left empty." +
                               which());
  }
  if (sheet.errors > 1) {
    preview.warnings.push_back(std::to_string(sheet.errors) +
                               " cells hold an error such as #N/A rather than a value; they will be left empty." +
                               which());
  }
  if (sheet.passed_over > 0) {
    const bool one = sheet.passed_over == 1;
    preview.warnings.push_back((one ? std::string("1 cell lies") : std::to_string(sheet.passed_over) + " cells lie") +
                               " past the 256th column, the last an Excel 97-2003 workbook has, and " +
                               (one ? "is" : "are") + " left out, as spreadsheet programs leave " +
                               (one ? "it" : "them") + " out. To import " + (one ? "it" : "them") +
                               ", ask for the file as .xlsx from the program that made it.");
  }
  if (sheet.unsaved > 0) {
    const bool one = sheet.unsaved == 1;
    preview.warnings.push_back(
        (one ? std::string("1 cell holds a formula") : std::to_string(sheet.unsaved) + " cells hold formulas") +
        " whose result the file does not keep, so " + (one ? "it" : "they") +
        " will be left empty. To import the results, open the workbook in a spreadsheet program, save it there, "
        "and import that copy.");
  }
  for (std::size_t c = 0; c < sheet.names.size(); ++c) {
    const auto big = sheet.big[c];
    const std::string& name = sheet.names[c];
    if (big == 1) {
      preview.warnings.push_back(
          "1 value in '" + name +
          "' is a whole number past 9,007,199,254,740,992, which a workbook cannot carry exactly; "
          "it will be left empty.");
    } else if (big > 1) {
      preview.warnings.push_back(
          std::to_string(big) + " values in '" + name +
          "' are whole numbers past 9,007,199,254,740,992, which a workbook cannot carry exactly; "
          "they will be left empty.");
    }
  }
  for (std::size_t c = 0; c < sheet.names.size(); ++c) {
    if (!sheet.tallies[c].dates_beside_times()) continue;
    preview.warnings.push_back("'" + sheet.names[c] +
                               "' holds dates beside times of day, which no one type holds, so it will come in as "
                               "text. To bring in the dates, give the times a date format in the workbook, or the "
                               "dates a time format to bring in the times.");
  }
  for (std::size_t c = 0; c < sheet.names.size(); ++c) {
    SourceColumn column;
    column.source_name = sheet.names[c];
    column.field_type = sheet.tallies[c].guess();
    column.source_type = sheet.tallies[c].words();
    for (std::size_t r = 0; r < sheet.first_rows.size() && r < limit; ++r)
      column.samples.push_back(cell_sample_text(sheet.first_rows[r][c]));
    column.shown.separator = !(std::holds_alternative<core::value::field_type::Integer>(column.field_type) &&
                               is_year_name(column.source_name) && sheet.tallies[c].years());
    preview.fields.push_back(std::move(column));
  }
  return preview;
}

std::vector<core::value::Value> typed_cell_row(const std::vector<SheetCell>& cells,
                                               const std::vector<core::value::FieldType>& types, RowBatcher& out) {
  std::vector<core::value::Value> values;
  values.reserve(types.size());
  for (std::size_t j = 0; j < types.size(); ++j) {
    const SheetCell empty;
    const SheetCell& cell = j < cells.size() ? cells[j] : empty;
    std::optional<core::value::Value> value;
    if (const auto text = cell_text(cell, types[j])) value = text_cell_value(*text, types[j]);
    if (!value && cell.holds_something()) out.emptied(j);
    values.push_back(value ? std::move(*value) : core::value::Value::null());
  }
  return values;
}

ImportResult<RowsStreamed> stream_cell_rows(const CellRows& rows, const std::vector<std::uint64_t>& row_numbers,
                                            const std::vector<core::value::FieldType>& types,
                                            const RowBatchSink& sink) {
  RowBatcher out(types.size(), sink);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto values = typed_cell_row(rows[r], types, out);
    const std::uint64_t number = r < row_numbers.size() ? row_numbers[r] : r + 1;
    if (auto added = out.add(std::move(values), number); !added) return std::unexpected(std::move(added.error()));
  }
  return out.finish();
}

SourceRows rows_to_source_rows(const CellRows& rows, const std::vector<std::uint64_t>& row_numbers,
                               const std::vector<core::value::FieldType>& types) {
  RowCollector all;
  auto streamed = stream_cell_rows(rows, row_numbers, types, all.sink());
  // The collector's sink never fails, so neither does the reading.
  return all.take(streamed ? std::move(*streamed) : RowsStreamed{});
}

ImportResult<RowsStreamed> stream_workbook(const WorkbookSource& source,
                                           const std::vector<core::value::FieldType>& types, const RowBatchSink& sink) {
  auto scanned = scan_workbook(source);
  if (!scanned) return std::unexpected(std::move(scanned.error()));
  const SheetScan& scan = **scanned;
  if (scan.names.size() != types.size()) return std::unexpected(stopping(words::grew(scan.names.size(), types.size())));
  auto reader = reader_of(source);
  if (!reader) return std::unexpected(std::move(reader.error()));
  // The rows are read again and sent as they are read; only a batch of them is held at a time.
  RowBatcher out(types.size(), sink);
  std::optional<ImportError> refused;
  auto read =
      kept_rows(reading_of(**reader, scan.sheet), scan, [&](std::vector<SheetCell> cells, std::uint32_t number) {
        auto added = out.add(typed_cell_row(cells, types, out), number);
        if (!added) refused = std::move(added.error());
        return !refused;
      });
  if (refused) return std::unexpected(std::move(*refused));
  if (!read) return std::unexpected(std::move(read.error()));
  return out.finish();
}

ImportResult<SourceRows> read_workbook(const WorkbookSource& source, const std::vector<core::value::FieldType>& types) {
  RowCollector all;
  auto streamed = stream_workbook(source, types, all.sink());
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return all.take(std::move(*streamed));
}

}  // namespace velk::import
