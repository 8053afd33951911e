// The delimited-text record reader.
#include "import/csv/csv_records.hpp"

namespace velk::import {

velk::Expected<std::vector<CsvRecord>, std::string> parse_csv(std::string_view text, char delimiter, std::size_t most) {
  std::vector<CsvRecord> records;
  std::size_t i = 0;
  std::uint64_t line = 1;
  const std::size_t n = text.size();
  // Takes one line end at i, if there is one, and counts it.
  auto take_line_end = [&](std::size_t& at) {
    if (at < n && text[at] == '\r') {
      ++at;
      if (at < n && text[at] == '\n') ++at;
      ++line;
      return true;
    }
    if (at < n && text[at] == '\n') {
      ++at;
      ++line;
      return true;
    }
    return false;
  };
  while (i < n && records.size() < most) {
    if (take_line_end(i)) continue;  // an empty line is no record
    CsvRecord record;
    record.line = line;
    std::string field;
    for (;;) {
      if (i < n && text[i] == '"') {
        const std::uint64_t opened = line;
        ++i;
        for (;;) {
          if (i >= n)
            return std::unexpected("a quoted value that begins on line " + std::to_string(opened) + " is never closed");
          const char c = text[i];
          if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (c == '\r' || c == '\n') {
            const std::size_t from = i;
            take_line_end(i);
            field.append(text.substr(from, i - from));
            continue;
          }
          field += c;
          ++i;
        }
      }
      // Unquoted characters, and whatever follows a closing quote up to the delimiter, as they stand.
      const std::size_t from = i;
      while (i < n && text[i] != delimiter && text[i] != '\r' && text[i] != '\n') ++i;
      field.append(text.substr(from, i - from));
      record.fields.push_back(std::move(field));
      field.clear();
      if (i < n && text[i] == delimiter) {
        ++i;
        continue;
      }
      take_line_end(i);
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace velk::import
