// Fuzz target for dBASE headers and field values: a header is refused or its fields lie inside its
// record, and every field's bytes read as a value with a sample text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
  }
  return 0;
}
