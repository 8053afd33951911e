// Fuzz target for dBASE headers and field values: a header is refused or its fields lie inside its
// record, and every field's bytes read as a value with a sample text. A table whose header is taken
// is read through as a file, batch by batch: never more rows than the header announces, nor more
// than the file holds. The preview's plan, whose decimal fields are decimals only where every value
// fits, reads the same rows, every value it plans as a decimal coming as one.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "import/dbase/dbf_code_page_hint.hpp"
#include "import/dbase/dbf_table.hpp"
#include "import/dbase/dbf_values.hpp"
#include "import/dbase/memo_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)velk::import::parse_memo_ref(bytes.substr(0, 10));
  auto header = velk::import::parse_dbf_header(bytes, size, "fuzz.dbf");
  if (!header) return 0;
  const auto encoding = *velk::import::encoding_for_label("windows-1252");
  for (const auto& field : header->fields) {
    if (field.offset + field.length > header->record_length) std::abort();
    const std::size_t at = header->header_length + field.offset;
    if (at + field.length > size) continue;
    const auto value = velk::import::read_dbf_value(field, bytes.substr(at, field.length), encoding);
    (void)velk::import::dbf_sample_text(value);
    (void)velk::import::convert_dbf_value(value, velk::import::dbf_field_type(field));
    const bool fits = velk::import::fits_dbf_decimal(value, velk::import::dbf_decimal_scale(field).value_or(0));
    const auto planned = velk::import::convert_dbf_value(value, velk::import::dbf_field_type(field, fits));
    // A value that fits its decimal comes as a decimal, never as a text the field would refuse.
    if (fits && planned.value && planned.value->kind() == velk::core::value::ValueKind::text &&
        velk::import::dbf_decimal_scale(field))
      std::abort();
  }
  // What the bytes say of a code page the header does not name: any bytes, within the sample.
  (void)velk::import::dbf_code_page_hint(bytes.substr(header->header_length));
  const auto path = std::filesystem::temp_directory_path() / ("dbf_fuzz_" + std::to_string(getpid()) + ".dbf");
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const velk::import::DbfTable table{path, *header, std::nullopt};
  std::vector<velk::core::value::FieldType> types;
  for (const auto& field : header->fields) types.push_back(velk::import::dbf_field_type(field));
  // The preview, whose sample of the texts the hint reads when the header names no code page.
  if (auto preview = velk::import::preview_dbf(table, 5)) {
    if (preview->fields.size() != header->fields.size()) std::abort();
    std::vector<velk::core::value::FieldType> planned;
    for (const auto& column : preview->fields) planned.push_back(column.field_type);
    auto read = velk::import::stream_dbf(table, planned, [&](velk::import::SourceRows& batch) {
      for (const auto& row : batch.rows)
        for (std::size_t i = 0; i < row.size(); ++i)
          if (std::holds_alternative<velk::core::value::field_type::Decimal>(planned[i]) &&
              row[i].kind() == velk::core::value::ValueKind::text && header->fields[i].kind != 'C' &&
              header->fields[i].kind != 'M')
            std::abort();
      return velk::import::ImportResult<void>{};
    });
    (void)read;
  }
  std::uint64_t seen = 0;
  auto streamed = velk::import::stream_dbf(table, types, [&](velk::import::SourceRows& batch) {
    seen += batch.rows.size();
    for (const auto& row : batch.rows)
      if (row.size() != types.size()) std::abort();
    return velk::import::ImportResult<void>{};
  });
  const std::uint64_t room = size > header->header_length ? (size - header->header_length) / header->record_length : 0;
  if (streamed && (streamed->rows != seen || seen > header->record_count || seen > room)) std::abort();
  std::filesystem::remove(path);
  return 0;
}
