// The delimited-text record reader.
#include "import/csv/csv_records.hpp"

#include <algorithm>

namespace velk::import {

velk::Expected<CsvStep, CsvQuoteOpen> next_csv_record(std::string_view text, char delimiter, bool last, CsvPlace& place,
                                                      CsvRecord& record) {
  const std::size_t n = text.size();
  std::size_t i = place.at;
  std::uint64_t line = place.line;
  // A CR at the very end may be the first half of a CR LF the next piece finishes.
  const auto cut_line_end = [&](std::size_t at) { return !last && at + 1 == n && text[at] == '\r'; };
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
  for (;;) {  // an empty line is no record
    if (cut_line_end(i)) {
      place = {i, line};
      return CsvStep::need_more;
    }
    if (!take_line_end(i)) break;
  }
  place = {i, line};
  if (i >= n) return last ? CsvStep::end : CsvStep::need_more;
  record.fields.clear();
  record.line = line;
  std::string field;
  for (;;) {
    if (i < n && text[i] == '"') {
      const std::uint64_t opened = line;
      ++i;
      // Where the value closes, found before it is copied: a value the text cuts is not copied at
      // all until the piece that closes it has come, and one that is copied takes its room once.
      std::size_t close = i, doubled = 0;
      for (;;) {
        close = text.find('"', close);
        if (close == std::string_view::npos) break;
        if (close + 1 >= n && !last) return CsvStep::need_more;
        if (close + 1 < n && text[close + 1] == '"') {
          ++doubled;
          close += 2;
          continue;
        }
        break;
      }
      if (close == std::string_view::npos && !last) return CsvStep::need_more;
      field.reserve(field.size() + (close == std::string_view::npos ? n : close) - i - doubled);
      for (;;) {
        if (i >= n) {
          if (!last) return CsvStep::need_more;
          return std::unexpected(CsvQuoteOpen{opened});
        }
        const char c = text[i];
        if (c == '"') {
          if (i + 1 >= n && !last) return CsvStep::need_more;  // a doubled quote may be cut in two
          if (i + 1 < n && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (c == '\r' || c == '\n') {
          if (cut_line_end(i)) return CsvStep::need_more;
          const std::size_t from = i;
          take_line_end(i);
          field.append(text.substr(from, i - from));
          continue;
        }
        // A run of plain characters goes in at once.
        const std::size_t plain = text.find_first_of("\"\r\n", i);
        const std::size_t to = plain == std::string_view::npos ? n : plain;
        field.append(text.substr(i, to - i));
        i = to;
      }
    }
    // Unquoted characters, and whatever follows a closing quote up to the delimiter, as they stand.
    const std::size_t from = i;
    const char stops[] = {delimiter, '\r', '\n'};
    i = std::min(n, text.find_first_of(std::string_view(stops, 3), i));
    if (i >= n && !last) return CsvStep::need_more;
    field.append(text.substr(from, i - from));
    record.fields.push_back(std::move(field));
    field.clear();
    if (record.fields.size() > most_csv_fields) return CsvStep::too_wide;
    if (i < n && text[i] == delimiter) {
      ++i;
      continue;
    }
    if (cut_line_end(i)) return CsvStep::need_more;
    take_line_end(i);
    break;
  }
  place = {i, line};
  return CsvStep::record;
}

std::string too_wide_words(std::uint64_t line) {
  return "line " + std::to_string(line) + " holds more than " + std::to_string(most_csv_fields) +
         " values, more than a table could take: check that the delimiter chosen is the one the file uses";
}

std::string quote_open_words(std::uint64_t line) {
  return "a quoted value that begins on line " + std::to_string(line) + " is never closed";
}

velk::Expected<std::vector<CsvRecord>, std::string> parse_csv(std::string_view text, char delimiter, std::size_t most) {
  std::vector<CsvRecord> records;
  CsvPlace place;
  while (records.size() < most) {
    CsvRecord record;
    auto step = next_csv_record(text, delimiter, true, place, record);
    if (!step) return std::unexpected(quote_open_words(step.error().line));
    if (*step == CsvStep::too_wide) return std::unexpected(too_wide_words(place.line));
    if (*step != CsvStep::record) break;
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace velk::import
