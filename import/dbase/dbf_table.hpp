// dBASE tables: the header as read and checked against the file, the code page, and the reads of
// a preview and of all rows for an import.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/value/fields/field_type.hpp"
#include "import/records/import_answers.hpp"
#include "import/source/source_rows.hpp"
#include "import/text/text_encoding.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

struct DbfField {
  std::string name;        // as Windows-1252 reads it, for the header's own checks
  std::string name_bytes;  // as the file holds it, read in the table's code page (`dbf_field_name`)
  char kind = 'C';
  std::uint8_t length = 0;
  std::uint8_t decimals = 0;
  std::size_t offset = 0;  // from the start of the record, after the deletion flag
};

struct DbfHeader {
  std::vector<DbfField> fields;
  std::uint32_t record_count = 0;  // as announced; only whole records within the file are read
  std::uint16_t record_length = 0;
  std::uint16_t header_length = 0;
  std::uint8_t version = 0;
  std::uint8_t language_driver = 0;
  std::uint64_t file_size = 0;
};

struct DbfTable {
  std::filesystem::path path;
  DbfHeader header;
  std::optional<TextEncoding> chosen;  // the encoding the person chose
};

// The header is trusted only as far as the file bears it out: at least one field, a record as
// long as its flag and fields, a header and first record inside the file. Else "import.fileUnreadable".
ImportResult<DbfHeader> read_dbf_header(const std::filesystem::path& path);
// `bytes` holds at least the start of the file up to its header length, `file_size` the whole length.
ImportResult<DbfHeader> parse_dbf_header(std::string_view bytes, std::uint64_t file_size,
                                         const std::filesystem::path& path);

struct DbfEncoding {
  TextEncoding encoding;
  bool inferred = false;
};
DbfEncoding dbf_code_page(const DbfTable& table);

ImportResult<SourcePreview> preview_dbf(const DbfTable& table, std::size_t limit);
ImportResult<SourceRows> read_dbf(const DbfTable& table, const std::vector<core::value::FieldType>& types);
// What a run takes of the preview (the records skipped as deleted and the warnings), read without
// keeping the records.
ImportResult<SourcePreview> dbf_run_preview(const DbfTable& table);
// The typed values batch by batch.
ImportResult<RowsStreamed> stream_dbf(const DbfTable& table, const std::vector<core::value::FieldType>& types,
                                      const RowBatchSink& sink);

}  // namespace velk::import
