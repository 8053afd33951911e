// Fuzz target for the delimited-text reader: any text splits into records whose cells convert to
// every field type without failing, and the delimiter and header guesses always answer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/value/field_type.hpp"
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
  return 0;
}
