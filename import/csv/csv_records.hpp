// Splitting delimited text into records: quotes, CR, LF and CR LF line ends, the line each record starts on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"

namespace velk::import {

struct CsvRecord {
  std::vector<std::string> fields;  // as written, quotes taken off, not trimmed
  std::uint64_t line = 0;           // the line it begins on, from 1
};

// Every record of the text; a line with no characters at all is no record. Records may differ in
// length. The only failure is a quoted field still open at the end of the text.
velk::Expected<std::vector<CsvRecord>, std::string> parse_csv(std::string_view text, char delimiter,
                                                              std::size_t most = SIZE_MAX);

}  // namespace velk::import
