// The preview and the rows of a dBASE table, with the texts of its memo fields.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "import/dbase/dbf_code_page_hint.hpp"
#include "import/dbase/dbf_table.hpp"
#include "import/dbase/dbf_values.hpp"
#include "import/dbase/memo_file.hpp"
#include "import/source/file_bytes.hpp"
#include "import/source/suggested_name.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/typed/column_guess.hpp"
#include "import/words/import_words.hpp"
#include "core/expected.hpp"

namespace velk::import {
namespace {

// Hands each record that is not deleted to `each`, in file order, reading the file a run of
// records at a time; answers how many were deleted. Only whole records inside the file are read,
// however many the header announces.
ImportResult<std::uint64_t> each_dbf_record(const DbfTable& table,
                                            const std::function<ImportResult<void>(std::string_view)>& each) {
  const DbfHeader& h = table.header;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(table.path.c_str(), "rb"), std::fclose);
  if (!file)
    return std::unexpected(
        with_file_name(table.path, ReaderError{Reader::io, std::strerror(errno), errno == ENOENT, {}}));
  if (h.record_length == 0 || std::fseek(file.get(), h.header_length, SEEK_SET) != 0) return std::uint64_t{0};
  const std::size_t per_read = std::max<std::size_t>(1, (std::size_t{1} << 20) / h.record_length);
  std::string bytes(per_read * h.record_length, '\0');
  std::uint64_t left = h.record_count;
  std::uint64_t deleted = 0;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, per_read));
    const std::size_t got = std::fread(bytes.data(), h.record_length, want, file.get());
    if (got < want && std::ferror(file.get()))
      return std::unexpected(
          with_file_name(table.path, ReaderError{Reader::io, "the file could not be read", false, {}}));
    for (std::size_t r = 0; r < got; ++r) {
      const std::string_view record = std::string_view(bytes).substr(r * h.record_length, h.record_length);
      if (record[0] == '*') {
        ++deleted;
        continue;
      }
      if (auto taken = each(record); !taken) return std::unexpected(std::move(taken.error()));
    }
    if (got < want) break;  // the file ends before the records the header announces
    left -= got;
  }
  return deleted;
}

struct DbfRecord {
  std::vector<DbfValue> values;
  std::vector<MemoRef> memos;  // per field (NoMemo for other fields)
};

DbfRecord parse_record(const DbfHeader& h, std::string_view record, const TextEncoding& encoding) {
  DbfRecord out;
  out.values.reserve(h.fields.size());
  out.memos.reserve(h.fields.size());
  for (const DbfField& f : h.fields) {
    const std::string_view cell = record.substr(f.offset, f.length);
    if (f.kind == 'M') {
      out.values.push_back({});
      out.memos.push_back(parse_memo_ref(cell));
    } else {
      out.values.push_back(read_dbf_value(f, cell, encoding));
      out.memos.push_back(NoMemo{});
    }
  }
  return out;
}

// The records that are not deleted, as read from the file, for the preview.
struct DbfRecords {
  std::vector<std::vector<DbfValue>> rows;
  std::vector<std::vector<MemoRef>> memos;  // per row, per field (NoMemo for other fields)
  std::uint64_t deleted = 0;
};

ImportResult<DbfRecords> read_records(const DbfTable& table, const TextEncoding& encoding, std::size_t limit) {
  DbfRecords out;
  auto deleted = each_dbf_record(table, [&](std::string_view record) -> ImportResult<void> {
    if (out.rows.size() >= limit) return {};  // go on counting the deleted ones
    DbfRecord parsed = parse_record(table.header, record, encoding);
    out.rows.push_back(std::move(parsed.values));
    out.memos.push_back(std::move(parsed.memos));
    return {};
  });
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  out.deleted = *deleted;
  return out;
}

// Puts the memo texts into one record; answers the fields whose memo could not be read.
std::vector<std::size_t> attach_record_memos(const std::optional<MemoFile>& memo, const TextEncoding& encoding,
                                             DbfRecord& record) {
  std::vector<std::size_t> unread;
  for (std::size_t i = 0; i < record.memos.size(); ++i) {
    const MemoRef& ref = record.memos[i];
    if (std::holds_alternative<NoMemo>(ref)) continue;
    const auto* block = std::get_if<std::uint64_t>(&ref);
    std::optional<std::string> data = block && memo ? memo->block(*block) : std::nullopt;
    if (!data) {
      unread.push_back(i);
      continue;
    }
    DbfValue& v = record.values[i];
    v.kind = DbfValue::Kind::memo;
    v.text = decode_text(mend_soft_returns(std::move(*data), encoding), encoding);
  }
  return unread;
}

void attach_memos(const DbfTable& table, const TextEncoding& encoding, DbfRecords& records) {
  const auto memo = MemoFile::open(table);
  for (std::size_t r = 0; r < records.rows.size(); ++r) {
    DbfRecord record{std::move(records.rows[r]), std::move(records.memos[r])};
    velk::ignore(attach_record_memos(memo, encoding, record),
                 "a memo that cannot be read leaves its cell empty, counted among the emptied");
    records.rows[r] = std::move(record.values);
    records.memos[r] = std::move(record.memos);
  }
}

// The field's name in the table's code page: a name of letters beyond ASCII is the code page's
// as much as the values are.
std::string dbf_field_name(const DbfField& field, const TextEncoding& encoding) {
  const bool ascii = std::all_of(field.name_bytes.begin(), field.name_bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? field.name : decode_text(field.name_bytes, encoding);
}

std::vector<std::string> memo_field_names(const DbfTable& table) {
  const TextEncoding encoding = dbf_code_page(table).encoding;
  std::vector<std::string> names;
  for (const auto& f : table.header.fields)
    if (f.kind == 'M') names.push_back(dbf_field_name(f, encoding));
  return names;
}

std::string memo_found_warning(const std::vector<std::string>& fields, const MemoFile& memo) {
  return "The long text in " + names_text(fields) + " is stored in '" + file_name_text(memo.path()) +
         "', which was found and will be imported.";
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
  preview.warnings.push_back(memo_found_warning(fields, *memo));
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

// The bytes of the character fields, up to a sample's size, for what they say of the code page.
ImportResult<std::string> character_bytes(const DbfTable& table) {
  constexpr std::size_t sample_bytes = 64 * 1024;
  std::string sample;
  auto read = each_dbf_record(table, [&](std::string_view record) -> ImportResult<void> {
    for (const DbfField& f : table.header.fields) {
      if (f.kind != 'C' || sample.size() >= sample_bytes) continue;
      std::string_view cell = record.substr(f.offset, f.length);
      while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\0')) cell.remove_suffix(1);
      if (cell.empty()) continue;
      sample.append(cell.substr(0, sample_bytes - sample.size()));
      sample += '\n';
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return sample;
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

// A field a decimal would hold is planned as one only when every value the table holds fits it.
bool decimals_fit(const DbfField& field, const DbfRecords& all, std::size_t i) {
  const auto scale = dbf_decimal_scale(field);
  if (!scale) return true;
  return std::all_of(all.rows.begin(), all.rows.end(),
                     [&](const auto& row) { return fits_dbf_decimal(row[i], *scale); });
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
  if (code.inferred) {
    auto sample = character_bytes(table);
    if (!sample) return std::unexpected(std::move(sample.error()));
    if (const auto hint = dbf_code_page_hint(*sample); hint && *hint != code.encoding)
      preview.encoding_suggested = hint->name;
  }
  memo_words(table, *all, preview);
  for (std::size_t i = 0; i < table.header.fields.size(); ++i) {
    const DbfField& f = table.header.fields[i];
    SourceColumn column;
    column.source_name = f.name.empty() ? "Column " + std::to_string(i + 1) : dbf_field_name(f, code.encoding);
    column.source_type = dbf_source_type(f);
    column.field_type = dbf_field_type(f, decimals_fit(f, *all, i));
    column.money = f.kind == 'Y';
    for (const auto& row : shown.rows) column.samples.push_back(dbf_sample_text(row[i]));
    column.shown.separator = !year_field(f, *all, i);
    preview.fields.push_back(std::move(column));
  }
  return preview;
}

ImportResult<SourcePreview> dbf_run_preview(const DbfTable& table) {
  SourcePreview preview;
  auto deleted = each_dbf_record(table, [](std::string_view) -> ImportResult<void> { return {}; });
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  preview.skipped_deleted = *deleted;
  const auto fields = memo_field_names(table);
  if (fields.empty()) return preview;
  if (const auto memo = MemoFile::open(table)) preview.warnings.push_back(memo_found_warning(fields, *memo));
  return preview;
}

ImportResult<RowsStreamed> stream_dbf(const DbfTable& table, const std::vector<core::value::FieldType>& types,
                                      const RowBatchSink& sink) {
  const auto& fields = table.header.fields;
  if (types.size() != fields.size()) return std::unexpected(stopping(words::grew(fields.size(), types.size())));
  const DbfEncoding code = dbf_code_page(table);
  const auto memo = MemoFile::open(table);
  RowBatcher out(fields.size(), sink);
  std::uint64_t number = 0;
  auto read = each_dbf_record(table, [&](std::string_view bytes) -> ImportResult<void> {
    DbfRecord record = parse_record(table.header, bytes, code.encoding);
    const auto unread = attach_record_memos(memo, code.encoding, record);
    std::vector<core::value::Value> row;
    row.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const DbfCell cell = convert_dbf_value(record.values[i], types[i]);
      if ((!cell.value && cell.held) || std::find(unread.begin(), unread.end(), i) != unread.end()) out.emptied(i);
      row.push_back(cell.value.value_or(core::value::Value::null()));
    }
    return out.add(std::move(row), ++number);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return out.finish();
}

ImportResult<SourceRows> read_dbf(const DbfTable& table, const std::vector<core::value::FieldType>& types) {
  RowCollector all;
  auto streamed = stream_dbf(table, types, all.sink());
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return all.take(std::move(*streamed));
}

}  // namespace velk::import
