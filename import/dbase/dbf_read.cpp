// The preview and the rows of a dBASE table, with the texts of its memo fields.
#include <algorithm>

#include "core/value/said_build.hpp"
#include "core/value/utf8.hpp"
#include "import/dbase/dbf_table.hpp"
#include "import/dbase/dbf_values.hpp"
#include "import/dbase/memo_file.hpp"
#include "import/source/file_bytes.hpp"
#include "import/source/suggested_name.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/typed/column_guess.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace {

// The records that are not deleted, as read from the file. Only whole records inside the file are
// read, however many the header announces.
struct DbfRecords {
  std::vector<std::vector<DbfValue>> rows;
  std::vector<std::vector<MemoRef>> memos;  // per row, per field (NoMemo for other fields)
  std::uint64_t deleted = 0;
};

ImportResult<DbfRecords> read_records(const DbfTable& table, const TextEncoding& encoding, std::size_t limit) {
  auto bytes = read_file_bytes(table.path);
  if (!bytes) return std::unexpected(with_file_name(table.path, std::move(bytes.error())));
  const DbfHeader& h = table.header;
  DbfRecords out;
  if (bytes->size() < h.header_length) return out;
  const std::uint64_t room = (bytes->size() - h.header_length) / h.record_length;
  const std::uint64_t count = std::min<std::uint64_t>(h.record_count, room);
  for (std::uint64_t r = 0; r < count; ++r) {
    const std::string_view record =
        std::string_view(*bytes).substr(h.header_length + r * h.record_length, h.record_length);
    if (record[0] == '*') {
      ++out.deleted;
      continue;
    }
    if (out.rows.size() >= limit) continue;  // go on counting the deleted ones
    std::vector<DbfValue> values;
    std::vector<MemoRef> memos;
    for (const DbfField& f : h.fields) {
      const std::string_view cell = record.substr(f.offset, f.length);
      if (f.kind == 'M') {
        values.push_back({});
        memos.push_back(parse_memo_ref(cell));
      } else {
        values.push_back(read_dbf_value(f, cell, encoding));
        memos.push_back(NoMemo{});
      }
    }
    out.rows.push_back(std::move(values));
    out.memos.push_back(std::move(memos));
  }
  return out;
}

// Puts the memo texts into the rows; the cells whose memo could not be read are answered.
std::set<std::pair<std::size_t, std::size_t>> attach_memos(const DbfTable& table, const TextEncoding& encoding,
                                                           DbfRecords& records) {
  std::set<std::pair<std::size_t, std::size_t>> unread;
  const auto memo = MemoFile::open(table);
  for (std::size_t r = 0; r < records.rows.size(); ++r) {
    for (std::size_t i = 0; i < records.memos[r].size(); ++i) {
      const MemoRef& ref = records.memos[r][i];
      if (std::holds_alternative<NoMemo>(ref)) continue;
      const auto* block = std::get_if<std::uint64_t>(&ref);
      std::optional<std::string> data = block && memo ? memo->block(*block) : std::nullopt;
      if (!data) {
        unread.insert({r, i});
        continue;
      }
      DbfValue& v = records.rows[r][i];
      v.kind = DbfValue::Kind::memo;
      v.text = decode_text(mend_soft_returns(std::move(*data), encoding), encoding);
    }
  }
  return unread;
}

std::vector<std::string> memo_field_names(const DbfTable& table) {
  std::vector<std::string> names;
  for (const auto& f : table.header.fields)
    if (f.kind == 'M') names.push_back(f.name);
  return names;
}

// What the preview says about the memo file: found, missing, or pointed at outside.
void memo_words(const DbfTable& table, const DbfRecords& all, SourcePreview& preview) {
  const auto fields = memo_field_names(table);
  if (fields.empty()) return;
  const std::string file = file_name_text(table.path);
  const auto memo = MemoFile::open(table);
  if (!memo) {
    const std::string ext = core::value::lossy_utf8(table.path.extension().native());
    const bool capitals =
        ext.size() > 1 && std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const std::string name = core::value::lossy_utf8(table.path.stem().native()) + (capitals ? ".DBT" : ".dbt");
    core::value::Said said =
        add_names(core::value::said("import.memoMissing", {{"file", file}, {"memo", name}}), "fields", fields);
    preview.remarks.push_back(
        {"The long text in " + names_text(fields) + " is kept in a separate file ('" + name +
             "') that is not beside '" + file +
             "', so it will not be brought in. To bring it in, copy that file beside this one and open it again.",
         std::move(said)});
    return;
  }
  const std::string name = file_name_text(memo->path());
  preview.warnings.push_back("The long text in " + names_text(fields) + " is stored in '" + name +
                             "', which was found and will be imported.");
  std::uint64_t bad = 0;
  for (const auto& row : all.memos) {
    for (const MemoRef& ref : row) {
      if (std::holds_alternative<BadMemo>(ref)) ++bad;
      if (const auto* block = std::get_if<std::uint64_t>(&ref); block && !memo->holds(*block)) ++bad;
    }
  }
  if (bad == 0) return;
  const std::string count = std::to_string(bad);
  core::value::Said said =
      add_names(core::value::said("import.memoUnreadable", {{"file", file}, {"memo", name}}), "fields", fields);
  said.params["count"] = count;
  const std::string head = bad == 1 ? "1 long-text value in " + names_text(fields) + " points at text that '" + name +
                                          "' does not hold, so it will arrive empty."
                                    : count + " long-text values in " + names_text(fields) + " point at text that '" +
                                          name + "' does not hold, so they will arrive empty.";
  preview.remarks.push_back({head + " Everything else in '" + file + "' will be imported.", std::move(said)});
}

bool year_field(const DbfField& field, const DbfRecords& all, std::size_t i) {
  if (!(field.kind == 'I' || (field.kind == 'N' && field.decimals == 0))) return false;
  TextRows column;
  for (const auto& row : all.rows) {
    const DbfValue& v = row[i];
    if (v.kind == DbfValue::Kind::absent) continue;
    if (v.kind == DbfValue::Kind::numeric && v.number != static_cast<double>(static_cast<std::int64_t>(v.number)))
      return false;
    column.push_back({v.kind == DbfValue::Kind::integer ? std::to_string(v.whole)
                                                        : std::to_string(static_cast<std::int64_t>(v.number))});
  }
  return is_year_column(field.name, column, 0);
}

}  // namespace

ImportResult<SourcePreview> preview_dbf(const DbfTable& table, std::size_t limit) {
  const DbfEncoding code = dbf_code_page(table);
  auto all = read_records(table, code.encoding, SIZE_MAX);
  if (!all) return std::unexpected(std::move(all.error()));
  DbfRecords shown;
  shown.rows.assign(all->rows.begin(), all->rows.begin() + std::min(limit, all->rows.size()));
  shown.memos.assign(all->memos.begin(), all->memos.begin() + std::min(limit, all->memos.size()));
  attach_memos(table, code.encoding, shown);
  SourcePreview preview;
  preview.suggested_name = suggested_table_name(table.path);
  preview.rows = all->rows.size();
  preview.skipped_deleted = all->deleted;
  preview.encoding = code.encoding.name;
  preview.encoding_inferred = code.inferred;
  memo_words(table, *all, preview);
  for (std::size_t i = 0; i < table.header.fields.size(); ++i) {
    const DbfField& f = table.header.fields[i];
    SourceColumn column;
    column.source_name = f.name.empty() ? "Column " + std::to_string(i + 1) : f.name;
    column.source_type = dbf_source_type(f);
    column.field_type = dbf_field_type(f);
    column.money = f.kind == 'Y';
    for (const auto& row : shown.rows) column.samples.push_back(dbf_sample_text(row[i]));
    column.shown.separator = !year_field(f, *all, i);
    preview.fields.push_back(std::move(column));
  }
  return preview;
}

ImportResult<SourceRows> read_dbf(const DbfTable& table, const std::vector<core::value::FieldType>& types) {
  const auto& fields = table.header.fields;
  if (types.size() != fields.size()) return std::unexpected(stopping(words::grew(fields.size(), types.size())));
  const DbfEncoding code = dbf_code_page(table);
  auto records = read_records(table, code.encoding, SIZE_MAX);
  if (!records) return std::unexpected(std::move(records.error()));
  const auto unread = attach_memos(table, code.encoding, *records);
  SourceRows out;
  out.emptied.assign(fields.size(), 0);
  for (std::size_t r = 0; r < records->rows.size(); ++r) {
    std::vector<core::value::Value> row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const DbfCell cell = convert_dbf_value(records->rows[r][i], types[i]);
      if ((!cell.value && cell.held) || unread.contains({r, i})) {
        ++out.emptied[i];
        out.emptied_cells.insert({r, i});
      }
      row.push_back(cell.value.value_or(core::value::Value::null()));
    }
    out.rows.push_back(std::move(row));
    out.row_numbers.push_back(r + 1);
  }
  return out;
}

}  // namespace velk::import
