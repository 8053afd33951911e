// Choosing a workbook's sheet and turning its used area into named columns, a preview and rows.
#include "import/sheet/workbook_source.hpp"

#include <algorithm>

#include "core/schema/system_columns.hpp"
#include "import/source/suggested_name.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/typed/cell_value.hpp"
#include "import/typed/column_guess.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace {

using Kind = SheetCell::Kind;

bool names_the_columns(const std::vector<SheetCell>& row) {
  return std::all_of(row.begin(), row.end(), [](const SheetCell& c) {
    if (c.kind == Kind::empty || c.kind == Kind::error) return true;
    return c.kind == Kind::text && !is_number_form(c.text);
  });
}

ImportResult<SheetRows> read_named_sheet(WorkbookReader& reader, const std::string& name,
                                         std::optional<bool> has_header) {
  auto area = reader.read_sheet(name);
  if (!area) return std::unexpected(std::move(area.error()));
  auto rows = sheet_rows_of(*area, name, has_header);
  if (!rows) return SheetRows{name, {}, {}, {}, false};
  return std::move(*rows);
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
  SheetRows out;
  out.sheet = sheet;
  for (std::size_t r = 0; r < area.rows.size(); ++r) {
    std::vector<SheetCell> cells;
    cells.reserve(area.width);
    for (const auto& raw : area.rows[r]) cells.push_back(convert_cell(raw));
    if (std::none_of(cells.begin(), cells.end(), [](const SheetCell& c) { return c.holds_something(); })) continue;
    cells.resize(area.width);
    out.rows.push_back(std::move(cells));
    out.row_numbers.push_back(area.first_row + r);
  }
  if (out.rows.empty()) return std::nullopt;
  out.header_taken = has_header.value_or(names_the_columns(out.rows.front()));
  // A guess that would take a sheet's only row as names leaves nothing to import; the row is
  // offered as data instead, and the preview says so.
  if (!has_header && out.header_taken && out.rows.size() == 1) {
    out.header_taken = false;
    out.only_row_offered = true;
  }
  std::vector<std::optional<std::string>> names(area.width);
  if (out.header_taken) {
    for (std::size_t c = 0; c < area.width; ++c)
      names[c] = cell_text(out.rows.front()[c], core::value::field_type::Memo{});
    out.rows.erase(out.rows.begin());
    out.row_numbers.erase(out.row_numbers.begin());
  }
  std::vector<std::size_t> kept;
  for (std::size_t c = 0; c < area.width; ++c) {
    // A column the file fills with error cells alone is still a column of the file: its values
    // come in empty, and the preview names the errors.
    const bool filled = std::any_of(out.rows.begin(), out.rows.end(), [&](const auto& row) {
      return row[c].holds_something() || row[c].kind == Kind::error;
    });
    if (names[c] || filled) kept.push_back(c);
  }
  // Unnamed columns are numbered by their place in the used area, counting the columns that hold
  // no cell at all, as a person sees them in the sheet.
  const auto place = [&](std::size_t c) -> std::uint64_t {
    return area.columns.size() == area.width ? std::uint64_t{area.columns[c]} - area.first_column + 1 : c + 1;
  };
  for (const auto c : kept) out.names.push_back(names[c] ? *names[c] : "Column " + std::to_string(place(c)));
  if (kept.size() != area.width) {
    for (auto& row : out.rows) {
      std::vector<SheetCell> narrower;
      narrower.reserve(kept.size());
      for (const auto c : kept) narrower.push_back(std::move(row[c]));
      row = std::move(narrower);
    }
  }
  return out;
}

namespace {

// A table has room for this many fields besides its own columns.
constexpr std::size_t most_table_fields = 2000 - core::schema::system_columns.size();

// A sheet with more columns than a table can take is refused before any preview offers them.
ImportResult<SheetRows> within_table_width(SheetRows rows) {
  if (rows.names.size() <= most_table_fields) return rows;
  return std::unexpected(plain_error(
      "The sheet '" + rows.sheet + "' has " + std::to_string(rows.names.size()) +
      " columns that hold values, more than the " + std::to_string(most_table_fields) +
      " fields a table can have. Move some of its columns to another sheet, save the workbook, and import each "
      "sheet on its own."));
}

ImportResult<SheetRows> read_chosen_sheet(const WorkbookSource& source) {
  if (!source.reader) {
    auto reader = open_workbook_reader(source.path);
    if (!reader) return std::unexpected(std::move(reader.error()));
    source.reader = std::move(*reader);
  }
  WorkbookReader* reader = source.reader.get();
  const auto& sheets = reader->sheets();
  if (source.part) {
    const bool known =
        std::any_of(sheets.begin(), sheets.end(), [&](const SheetInfo& s) { return s.name == *source.part; });
    if (!known) {
      std::vector<std::string> names;
      for (const auto& s : sheets) names.push_back(s.name);
      return std::unexpected(plain_error("There is no sheet called '" + *source.part +
                                         "' in this workbook; its sheets are " + quoted_list_text(names) + "."));
    }
    auto rows = read_named_sheet(*reader, *source.part, source.has_header);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->rows.empty() && rows->names.empty())
      return std::unexpected(plain_error("The sheet '" + *source.part + "' has no rows."));
    return within_table_width(std::move(*rows));
  }
  for (const bool hidden : {false, true}) {
    for (const auto& sheet : sheets) {
      if (sheet.hidden != hidden) continue;
      auto rows = read_named_sheet(*reader, sheet.name, source.has_header);
      if (!rows) return std::unexpected(std::move(rows.error()));
      if (!rows->rows.empty() || !rows->names.empty()) return within_table_width(std::move(*rows));
    }
  }
  return std::unexpected(plain_error("No sheet of this workbook has any rows."));
}

ImportResult<std::shared_ptr<const ReadSheet>> read_sheet_once(const WorkbookSource& source) {
  if (source.read && source.read->part == source.part && source.read->has_header == source.has_header)
    return source.read;
  auto rows = read_chosen_sheet(source);
  if (!rows) return std::unexpected(std::move(rows.error()));
  source.read = std::make_shared<const ReadSheet>(ReadSheet{source.part, source.has_header, std::move(*rows)});
  return source.read;
}

}  // namespace

ImportResult<std::shared_ptr<const SheetRows>> open_workbook(const WorkbookSource& source) {
  auto read = read_sheet_once(source);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::shared_ptr<const SheetRows>(*read, &(*read)->rows);
}

ImportResult<SourcePreview> preview_workbook(const WorkbookSource& source, std::size_t limit) {
  auto opened = open_workbook(source);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const SheetRows* sheet = opened->get();
  SourcePreview preview;
  preview.suggested_name = source.sheets.size() < 2 ? suggested_table_name(source.path) : sheet->sheet;
  preview.rows = sheet->rows.size();
  preview.encoding = "UTF-8";
  for (const auto& s : source.sheets) preview.parts.push_back(s.name);
  preview.part = sheet->sheet;
  if (sheet->only_row_offered) {
    preview.warnings.push_back(
        "The sheet has only one row, so it is offered as data rather than as column names. Set a header row if it "
        "names the columns.");
  } else if (!sheet->header_taken) {
    preview.warnings.push_back(
        "The first row looks like data rather than column names, so columns have been numbered. Set a header row if "
        "that is wrong.");
  }
  std::uint64_t errors = 0;
  std::vector<std::string> error_texts;  // the distinct errors, in the order met
  for (const auto& row : sheet->rows) {
    for (const auto& c : row) {
      if (c.kind != Kind::error) continue;
      ++errors;
      if (error_texts.size() < 8 && std::find(error_texts.begin(), error_texts.end(), c.text) == error_texts.end())
        error_texts.push_back(c.text);
    }
  }
  const auto which = [&] {
    std::string list;
    for (std::size_t i = 0; i < error_texts.size(); ++i)
      list += (i == 0 ? "" : i + 1 == error_texts.size() ? " and " : ", ") + error_texts[i];
    return (error_texts.size() == 1 ? " The error is " : " The errors are ") + list + ".";
  };
  if (errors == 1) {
    preview.warnings.push_back("1 cell holds an error such as #N/A rather than a value; it will be left empty." +
                               which());
  }
  if (errors > 1) {
    preview.warnings.push_back(std::to_string(errors) +
                               " cells hold an error such as #N/A rather than a value; they will be left empty." +
                               which());
  }
  for (std::size_t c = 0; c < sheet->names.size(); ++c) {
    const auto big = std::count_if(sheet->rows.begin(), sheet->rows.end(),
                                   [&](const auto& row) { return row[c].kind == Kind::big_whole; });
    const std::string& name = sheet->names[c];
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
  for (std::size_t c = 0; c < sheet->names.size(); ++c) {
    SourceColumn column;
    column.source_name = sheet->names[c];
    column.field_type = guess_sheet_column_type(sheet->rows, c);
    column.source_type = column_words(sheet->rows, c);
    for (std::size_t r = 0; r < sheet->rows.size() && r < limit; ++r)
      column.samples.push_back(cell_sample_text(sheet->rows[r][c]));
    column.shown.separator = !(std::holds_alternative<core::value::field_type::Integer>(column.field_type) &&
                               is_year_name(column.source_name) && is_year_cells(sheet->rows, c));
    preview.fields.push_back(std::move(column));
  }
  return preview;
}

ImportResult<RowsStreamed> stream_cell_rows(const CellRows& rows, const std::vector<std::uint64_t>& row_numbers,
                                            const std::vector<core::value::FieldType>& types,
                                            const RowBatchSink& sink) {
  RowBatcher out(types.size(), sink);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<core::value::Value> values;
    values.reserve(types.size());
    for (std::size_t j = 0; j < types.size(); ++j) {
      const SheetCell empty;
      const SheetCell& cell = j < rows[r].size() ? rows[r][j] : empty;
      std::optional<core::value::Value> value;
      if (const auto text = cell_text(cell, types[j])) value = text_cell_value(*text, types[j]);
      if (!value && cell.holds_something()) out.emptied(j);
      values.push_back(value ? std::move(*value) : core::value::Value::null());
    }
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
  auto opened = open_workbook(source);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const SheetRows* sheet = opened->get();
  if (sheet->names.size() != types.size())
    return std::unexpected(stopping(words::grew(sheet->names.size(), types.size())));
  return stream_cell_rows(sheet->rows, sheet->row_numbers, types, sink);
}

ImportResult<SourceRows> read_workbook(const WorkbookSource& source, const std::vector<core::value::FieldType>& types) {
  RowCollector all;
  auto streamed = stream_workbook(source, types, all.sink());
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return all.take(std::move(*streamed));
}

}  // namespace velk::import
