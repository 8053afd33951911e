// Splitting delimited text into records: quotes, CR, LF and CR LF line ends, the line each record starts on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"

namespace velk::import {

// What a record holds to at most, whatever the file says: as many values as the widest sheet of a
// workbook has columns, and 64 MB. A file of real records never comes near either; one that does
// has no line breaks, another delimiter or a quote never closed, and is refused in words before it
// takes the memory of many copies of itself.
inline constexpr std::size_t most_csv_fields = 16'384;
inline constexpr std::size_t most_csv_record_bytes = std::size_t{64} << 20;

struct CsvRecord {
  std::vector<std::string> fields;  // as written, quotes taken off, not trimmed
  std::uint64_t line = 0;           // the line it begins on, from 1
};

// A quoted value the text ends inside: `line` is the one its opening quote stands on, the place a
// person looks to mend the file.
struct CsvQuoteOpen {
  std::uint64_t line = 0;
};

// Every record of the text; a line with no characters at all is no record. Records may differ in
// length. The failures are a quoted field still open at the end of the text (quote_open_words) and
// a record of more than most_csv_fields values (too_wide_words).
velk::Expected<std::vector<CsvRecord>, std::string> parse_csv(std::string_view text, char delimiter,
                                                              std::size_t most = SIZE_MAX);

// Where a text read in pieces stands: the offset of the next character and its line.
struct CsvPlace {
  std::size_t at = 0;
  std::uint64_t line = 1;
};

enum class CsvStep : std::uint8_t {
  record,     // one record was read and the place moved past it
  end,        // nothing but line ends up to the end of the text
  need_more,  // the text ends inside a record, or on a CR that may have its LF in what follows
  too_wide,   // the record at the place holds more than most_csv_fields values; the place stays
};

// What a person is told of a record, beginning on `line`, that holds more than most_csv_fields values.
std::string too_wide_words(std::uint64_t line);
// What a developer's log is told of a quoted value opened on `line` and never closed.
std::string quote_open_words(std::uint64_t line);

// Reads the record at the place. With `last` false the end of the text may not be the end of the
// record, so the place does not move past a record the text cuts; with `last` true it does, and an
// unclosed quote is a failure. A record of more values than most_csv_fields is too_wide as soon as
// they are read, whatever `last` says.
velk::Expected<CsvStep, CsvQuoteOpen> next_csv_record(std::string_view text, char delimiter, bool last, CsvPlace& place,
                                                      CsvRecord& record);

}  // namespace velk::import
