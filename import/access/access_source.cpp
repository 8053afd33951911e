// Reading one table of an Access database for an import: choosing it, describing its columns,
// leaving out what cannot be imported, and wording the warnings and refusals.
#include "import/access/access_source.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "core/db/sqlite/text_collation.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/overload.hpp"
#include "core/value/text/utf8.hpp"
#include "import/sheet/workbook_source.hpp"
#include "import/source/file_bytes.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/typed/column_guess.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace {

namespace ft = core::value::field_type;
using Kind = SheetCell::Kind;

void sort_names(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return core::db::order_names(a, b) < 0; });
}

SheetCell date_of(std::string date, std::optional<std::string> time) {
  SheetCell cell;
  cell.kind = Kind::date;
  cell.text = std::move(date);
  cell.time = std::move(time);
  return cell;
}

SheetCell from_day_count(double days) {
  if (days >= 0 && days < 1) {
    const std::int64_t s = std::min<std::int64_t>(std::llround(days * 86400.0), 86399);
    SheetCell cell;
    cell.kind = Kind::time;
    cell.text = fmt::format("{:02}:{:02}:{:02}", s / 3600, s % 3600 / 60, s % 60);
    return cell;
  }
  const DateParts p = ole_date_parts(days);
  const double fraction = std::isfinite(days) ? days - std::floor(days) : 0;
  std::optional<std::string> time;
  if (fraction >= 1e-9) time = fmt::format("{:02}:{:02}:{:02}", p.hour, p.minute, p.second);
  return date_of(fmt::format("{:04}-{:02}-{:02}", p.year, p.month, p.day), std::move(time));
}

// A time alone is Access's count of days below 1, a time of 30 December 1899, the day it counts
// from. It is a time in a column of times; among dates it is that day's date and time, as other
// readers of the file give it, so it is not emptied for not being a date.
SheetCell access_cell_as(const AccessValue& value, const core::value::FieldType& type) {
  const auto* count = std::get_if<access_value::DayCount>(&value);
  if (!count || !(count->days >= 0 && count->days < 1) || !std::holds_alternative<ft::Timestamp>(type))
    return convert_access_value(value);
  SheetCell cell = from_day_count(count->days);
  return date_of("1899-12-30", std::move(cell.text));
}

SheetCell from_date_text(const std::string& text) {
  const std::string_view trimmed = core::value::trim_white_space(text);
  if (const auto space = trimmed.find(' '); space != std::string_view::npos) {
    const auto date = read_date(trimmed.substr(0, space));
    std::string_view clock = trimmed.substr(space + 1);
    const auto time = read_time(clock.substr(0, clock.find('.')));
    if (date && time) return date_of(*date, *time == "00:00:00" ? std::nullopt : std::optional<std::string>(*time));
  } else if (const auto date = read_date(trimmed)) {
    return date_of(*date, std::nullopt);
  }
  return convert_cell(raw_cell::Text{text});
}

// The table a source names, or the first of its own.
ImportResult<std::string> chosen_table(const AccessSource& source) {
  if (!source.part) return source.tables.front();
  if (std::find(source.tables.begin(), source.tables.end(), *source.part) == source.tables.end()) {
    return std::unexpected(plain_error("There is no table called '" + *source.part + "' in this file; its tables are " +
                                       quoted_list_text(source.tables) + "."));
  }
  return *source.part;
}

bool same_columns(const std::vector<AccessColumnDef>& a, const std::vector<AccessColumnDef>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AccessColumnDef& x, const AccessColumnDef& y) {
    return x.name == y.name && x.type == y.type && x.auto_number == y.auto_number && x.length == y.length &&
           x.precision == y.precision && x.scale == y.scale;
  });
}

ImportError changed_table(const AccessSource& source, const std::string& table) {
  return plain_error("The table '" + table + "' in " + core::value::display_path(source.path) +
                     " changed while it was being read — open it again.");
}

std::string unreadable_sentence(const AccessScan& table, bool access97) {
  const std::uint64_t total = std::max<std::uint64_t>(table.unreadable + table.rows, table.counted);
  return fmt::format(
      "{} of {} records in '{}' could not be read; {}.", table.unreadable, total, table.name,
      access97
          ? "this is an Access 97 file, and some of its rows are stored in a way the reader does not yet understand "
            "— open it in Access and save it as an .accdb, then import that"
          : "some of its rows are stored in a way the reader does not yet understand — in Access, run Compact and "
            "Repair Database, save a copy, and import that");
}

}  // namespace

std::vector<core::value::Value> access_typed_row(const std::vector<SheetCell>& cells,
                                                 const std::vector<core::value::FieldType>& types, RowBatcher& out) {
  std::vector<core::value::Value> values = typed_cell_row(cells, types, out);
  // The shared reading trims a text; a text of the table keeps its spaces where it fits its field.
  for (std::size_t j = 0; j < values.size() && j < cells.size(); ++j) {
    if (cells[j].kind != SheetCell::Kind::text || values[j].kind() != core::value::ValueKind::text) continue;
    const auto* text = std::get_if<ft::Text>(&types[j]);
    if (text && text->max_len && core::value::utf8_length(cells[j].text) > *text->max_len) continue;
    values[j] = core::value::Value::text(cells[j].text);
  }
  return values;
}

AccessTables access_tables(const std::vector<CatalogEntry>& catalog) {
  AccessTables out;
  for (const auto& entry : catalog) {
    if (entry.flags & 0x80000002u) continue;
    if (entry.name.starts_with("MSys") || entry.name.starts_with("~")) continue;
    if (entry.type == 1) out.own.push_back(entry.name);
    if (entry.type == 6) out.linked.push_back(entry.name);
  }
  sort_names(out.own);
  sort_names(out.linked);
  return out;
}

ImportResult<AccessSource> open_access_source(const std::filesystem::path& path, const ReadOptions& options) {
  auto file = AccessFile::open(path);
  if (!file) return std::unexpected(std::move(file.error()));
  auto catalog = file->catalog();
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  AccessTables tables = access_tables(*catalog);
  if (tables.own.empty()) {
    std::string text = core::value::display_path(path) + " holds no tables of its own";
    if (!tables.linked.empty())
      text += " — " + quoted_list_text(tables.linked) + " are linked tables, whose records are in another file";
    return std::unexpected(plain_error(text + "."));
  }
  return AccessSource{path,
                      std::make_shared<const AccessFile>(std::move(*file)),
                      std::move(tables.own),
                      std::move(tables.linked),
                      options.part,
                      nullptr};
}

AccessColumn describe_access_column(const AccessColumnDef& column, const AccessDates& dates, bool access97) {
  using namespace access_type;
  AccessColumn out{column.name, {}, std::nullopt, false};
  switch (column.type) {
    case yes_no: out = {column.name, "Yes/No", ft::Boolean{}, false}; break;
    case byte: out = {column.name, "Byte", ft::Integer{}, false}; break;
    case integer: out = {column.name, "Integer", ft::Integer{}, false}; break;
    case long_integer:
      out = {column.name, column.auto_number ? "AutoNumber" : "Long Integer", ft::Integer{}, false};
      break;
    case currency: out = {column.name, "Currency", ft::Decimal{4, {}}, true}; break;
    case single: out = {column.name, "Single", ft::Number{}, false}; break;
    case double_: out = {column.name, "Double", ft::Number{}, false}; break;
    case date_time: out = {column.name, "Date/Time", dates.kind(), false}; break;
    case date_time_extended: out = {column.name, "Date/Time Extended", dates.kind(), false}; break;
    case binary: out.source_type = "Binary"; break;
    case text: {
      const int length = access97 ? column.length : column.length / 2;
      out = {column.name, "Short Text (" + std::to_string(length) + ")",
             ft::Text{static_cast<std::uint32_t>(std::max(length, 1))}, false};
      break;
    }
    case ole: out.source_type = "OLE Object"; break;
    case memo: out = {column.name, "Long Text", ft::Memo{}, false}; break;
    case replication_id: out = {column.name, "Replication ID", ft::Text{38}, false}; break;
    case decimal: {
      out.source_type = fmt::format("Decimal ({}, {})", column.precision, column.scale);
      if (column.scale >= 0 && column.scale < 10)
        out.kind = ft::Decimal{static_cast<std::uint8_t>(column.scale), {}};
      else
        out.kind = ft::Text{64};
      break;
    }
    case complex: out.source_type = "Attachment or multiple values"; break;
    case large_number: out = {column.name, "Large Number", ft::Integer{}, false}; break;
    default: out.source_type = "unknown type " + std::to_string(column.type);
  }
  return out;
}

namespace {

// A Single or Double of the file is a floating-point number, and its field holds it exactly
// however large: a whole one past 2^53 (the largest Single is 2^128 - 2^104) is a number, not a
// whole number too large to keep. A workbook's number may stand for a count, an Access float not.
SheetCell access_float_cell(double x) {
  SheetCell cell = convert_cell(raw_cell::Float{x});
  if (cell.kind == SheetCell::Kind::big_whole) cell.kind = SheetCell::Kind::number;
  return cell;
}

// A text of the table comes in as stored, its spaces at either end included; one of white space
// alone is no value, as everywhere in the import.
SheetCell access_text_cell(const std::string& text) {
  SheetCell cell;
  if (core::value::trim_white_space(text).empty()) return cell;
  cell.kind = SheetCell::Kind::text;
  cell.text = text;
  return cell;
}

}  // namespace

SheetCell convert_access_value(const AccessValue& value) {
  return std::visit(core::value::Overload{
                        [](const access_value::Null&) { return SheetCell{}; },
                        [](const access_value::YesNo& v) { return convert_cell(raw_cell::Boolean{v.value}); },
                        [](const access_value::Whole& v) { return convert_cell(raw_cell::Integer{v.value}); },
                        [](const access_value::Floating& v) { return access_float_cell(v.value); },
                        [](const access_value::Text& v) { return access_text_cell(v.value); },
                        [](const access_value::Binary& v) {
                          return convert_cell(raw_cell::Error{std::to_string(v.size) + " bytes"});
                        },
                        [](const access_value::DayCount& v) { return from_day_count(v.days); },
                        [](const access_value::DateText& v) { return from_date_text(v.value); },
                        [](const access_value::Amount& v) { return normalise_decimal_text(v.value); },
                        [](const access_value::Unreadable&) { return SheetCell{}; },
                    },
                    value);
}

ImportResult<std::shared_ptr<const AccessScan>> scan_access(const AccessSource& source) {
  const auto& kept = source.scanned;
  if (!kept || kept->part != source.part) {
    auto name = chosen_table(source);
    if (!name) return std::unexpected(std::move(name.error()));
    auto scan = scan_access_table(*source.database, *name, source.path);
    if (!scan) return std::unexpected(std::move(scan.error()));
    source.scanned = std::make_shared<const ScannedAccess>(ScannedAccess{source.part, std::move(*scan)});
  }
  return std::shared_ptr<const AccessScan>(source.scanned, &source.scanned->scan);
}

ImportResult<SourcePreview> preview_access(const AccessSource& source, std::size_t limit) {
  auto scanned = scan_access(source);
  if (!scanned) return std::unexpected(std::move(scanned.error()));
  const AccessScan& table = **scanned;
  const bool access97 = !source.database->stores_utf16();
  SourcePreview preview;
  preview.suggested_name = table.name;
  preview.part = table.name;
  preview.parts = source.tables;
  preview.rows = table.rows;
  preview.encoding = access97 ? "the file's own code page" : "UTF-16";
  if (table.unreadable > 0) preview.warnings.push_back(unreadable_sentence(table, access97));
  std::vector<std::string> left_out;
  for (const auto& c : table.columns) {
    const bool unread = std::find(table.unreadable_columns.begin(), table.unreadable_columns.end(), c.name) !=
                        table.unreadable_columns.end();
    if (!c.kind && !unread) left_out.push_back(c.name);
  }
  if (!left_out.empty()) {
    const bool one = left_out.size() == 1;
    preview.warnings.push_back(quoted_list_text(left_out) + (one ? " holds" : " hold") +
                               " pictures, files or other binary data, which cannot be imported, and " +
                               (one ? "is" : "are") + " left out.");
  }
  if (!table.unreadable_columns.empty()) {
    const bool one = table.unreadable_columns.size() == 1;
    preview.warnings.push_back(quoted_list_text(table.unreadable_columns) + (one ? " holds" : " hold") +
                               " values stored in a way the reader does not understand (a calculated column, say), "
                               "and " +
                               (one ? "is" : "are") + " left out.");
  }
  for (const auto c : table.kept) {
    const auto& column = table.columns[c];
    if (column.source_type.starts_with("Decimal") && std::holds_alternative<ft::Text>(*column.kind)) {
      preview.warnings.push_back(
          "'" + column.name + "' is a " + column.source_type +
          " with more decimal places than an exact amount keeps here, so it is imported as text, "
          "unchanged.");
    }
  }
  if (!source.linked.empty()) {
    const bool one = source.linked.size() == 1;
    preview.warnings.push_back(quoted_list_text(source.linked) + (one ? " is" : " are") +
                               " linked: the records are in another file, which this one only points at, so " +
                               (one ? "it is" : "they are") + " not offered here.");
  }
  for (std::size_t k = 0; k < table.kept.size(); ++k) {
    const auto& column = table.columns[table.kept[k]];
    SourceColumn out;
    out.source_name =
        core::value::trim_white_space(column.name).empty() ? "Column " + std::to_string(k + 1) : column.name;
    out.source_type = column.source_type;
    out.field_type = *column.kind;
    out.money = column.money;
    for (std::size_t r = 0; r < table.first_rows.size() && r < limit; ++r)
      out.samples.push_back(cell_sample_text(table.first_rows[r][k]));
    out.shown.separator =
        !(std::holds_alternative<ft::Integer>(out.field_type) && is_year_name(out.source_name) && table.years[k]);
    preview.fields.push_back(std::move(out));
  }
  return preview;
}

// The table is read again and its rows sent as they come; only a batch of them is held at a time.
// A reading that finds the table other than the scan did is refused, as is one the reader fails
// part-way: the batches already handed on are the run's to undo, as with any source.
ImportResult<RowsStreamed> stream_access(const AccessSource& source, const std::vector<core::value::FieldType>& types,
                                         const RowBatchSink& sink) {
  auto scanned = scan_access(source);
  if (!scanned) return std::unexpected(std::move(scanned.error()));
  const AccessScan& table = **scanned;
  if (table.unreadable > 0)
    return std::unexpected(
        plain_error(unreadable_sentence(table, !source.database->stores_utf16()) + " Nothing was imported."));
  if (table.kept.size() != types.size()) return std::unexpected(stopping(words::grew(table.kept.size(), types.size())));
  RowBatcher out(types.size(), sink);
  std::uint64_t number = 0;
  std::vector<SheetCell> cells(table.kept.size());
  auto end = source.database->stream_table(
      table.name,
      [&](const std::vector<AccessColumnDef>& columns, std::vector<AccessValue>& row) -> ImportResult<void> {
        if (number == 0 && !same_columns(columns, table.defs))
          return std::unexpected(changed_table(source, table.name));
        for (std::size_t k = 0; k < table.kept.size(); ++k) {
          const AccessValue& value = row[table.kept[k]];
          // The scan found none in a kept column.
          if (std::holds_alternative<access_value::Unreadable>(value))
            return std::unexpected(changed_table(source, table.name));
          cells[k] = access_cell_as(value, types[k]);
        }
        return out.add(access_typed_row(cells, types, out), ++number);
      });
  if (!end) return std::unexpected(std::move(end.error()));
  if (!same_columns(end->columns, table.defs) || end->unreadable > 0)
    return std::unexpected(changed_table(source, table.name));
  return out.finish();
}

ImportResult<SourceRows> read_access(const AccessSource& source, const std::vector<core::value::FieldType>& types) {
  RowCollector all;
  auto streamed = stream_access(source, types, all.sink());
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return all.take(std::move(*streamed));
}

}  // namespace velk::import
