// Fuzz target for the delimited-text reader: any text splits into records whose cells convert to
// every field type without failing, the delimiter, header and encoding guesses always answer, and a
// number read through its marks is a plain one. Read in two pieces cut anywhere, the text gives the
// same records, and its bytes decode to the same text.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/value/text/decode_bytes.hpp"
#include "core/value/fields/field_type.hpp"
#include "import/csv/csv_records.hpp"
#include "import/csv/csv_source.hpp"
#include "import/csv/number_marks.hpp"
#include "import/text/text_encoding.hpp"
#include "import/typed/cell_forms.hpp"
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

  // The guesses answer one of their own, and a number read through its marks is a plain number.
  const std::optional<char> named = size > 1 && data[1] % 2 == 0 ? std::optional<char>('\t') : std::nullopt;
  const char delimiter = velk::import::guess_delimiter(text, {named, size % 2 == 0});
  if (std::string_view(",;\t|").find(delimiter) == std::string_view::npos) std::abort();
  velk::ignore(velk::import::guess_header(text, delimiter), "either answer will do; it only has to come");
  std::vector<std::string_view> first_cells;
  for (const auto& r : *records) {
    if (!r.fields.empty()) first_cells.push_back(r.fields.front());
    for (const auto& cell : r.fields) {
      for (const char mark : {',', '.'}) {
        const auto plain = velk::import::plain_number_under(cell, mark);
        if (plain && !velk::import::is_number_form(*plain)) std::abort();
      }
    }
  }
  const auto remark = velk::import::number_marks_remark("c", first_cells, ft::Text{});
  if (remark && !remark->message.starts_with("The numbers in 'c'")) std::abort();
  const velk::import::EncodingGuess guess = velk::import::guess_encoding(text);
  if (guess.encoding.name.empty() || (guess.other && *guess.other == guess.encoding)) std::abort();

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
