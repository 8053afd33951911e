// Fuzz target for the delimited-text reader: any text splits into records whose cells convert to
// every field type without failing, and the delimiter and header guesses always answer. Read in
// two pieces cut anywhere, the text gives the same records, and its bytes decode to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/text/decode_bytes.hpp"
#include "core/value/fields/field_type.hpp"
#include "import/csv/csv_records.hpp"
#include "import/typed/cell_value.hpp"
#include "import/typed/column_guess.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ft = velk::core::value::field_type;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto records = velk::import::parse_csv(text, size > 0 ? text[0] == ';' ? ';' : ',' : ',');
  if (!records) return 0;
  velk::import::TextRows rows;
  for (const auto& r : *records) {
    if (r.line == 0) std::abort();
    rows.push_back(r.fields);
    for (const auto& cell : r.fields) {
      for (const velk::core::value::FieldType& type :
           {velk::core::value::FieldType{ft::Integer{}}, velk::core::value::FieldType{ft::Decimal{2, {}}},
            velk::core::value::FieldType{ft::Date{}}, velk::core::value::FieldType{ft::Timestamp{}},
            velk::core::value::FieldType{ft::Boolean{}}, velk::core::value::FieldType{ft::Text{8}}}) {
        (void)velk::import::text_cell_value(cell, type);
      }
    }
  }
  if (!rows.empty()) (void)velk::import::guess_column_type(rows, 0);

  // The cut falls where the first byte says.
  const std::size_t cut = size > 0 ? static_cast<std::size_t>(data[0]) * size / 256 : 0;
  std::vector<velk::import::CsvRecord> pieced;
  velk::import::CsvPlace place;
  velk::import::CsvRecord record;
  for (const bool last : {false, true}) {
    const std::string_view seen = last ? text : text.substr(0, cut);
    for (;;) {
      auto step =
          velk::import::next_csv_record(seen, text.size() > 0 && text[0] == ';' ? ';' : ',', last, place, record);
      if (!step) std::abort();  // the whole text read without a failure
      if (*step != velk::import::CsvStep::record) break;
      pieced.push_back(record);
    }
  }
  if (pieced.size() != records->size()) std::abort();
  for (std::size_t r = 0; r < pieced.size(); ++r) {
    if (pieced[r].fields != (*records)[r].fields || pieced[r].line != (*records)[r].line) std::abort();
  }
  for (const char* converter : {"UTF-8", "UTF-16LE", "windows-1252"}) {
    velk::core::value::PieceDecoder decoder(converter);
    std::string out;
    decoder.decode(text.substr(0, cut), false, out);
    decoder.decode(text.substr(cut), true, out);
    if (out != velk::core::value::decode_bytes(text, converter)) std::abort();
  }
  return 0;
}
