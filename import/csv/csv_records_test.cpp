// The delimited-text record reader: quotes, line ends and the line each record starts on.
#include "import/csv/csv_records.hpp"

#include <gtest/gtest.h>

namespace velk::import {
namespace csv_records_test {

using Fields = std::vector<std::string>;

TEST(CsvRecords, SplitsQuotesAndLineEnds) {
  struct Case {
    std::string text;
    std::vector<Fields> fields;
    std::vector<std::uint64_t> lines;
  };
  const Case cases[] = {
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"a\rb\r", {{"a"}, {"b"}}, {1, 2}},      // CR alone ends a line
      {"a\n\n\nb\n", {{"a"}, {"b"}}, {1, 4}},  // empty lines are no records
      {"\"x,y\",z\n", {{"x,y", "z"}}, {1}},
      {"\"two\nlines\",n\nnext\n", {{"two\nlines", "n"}, {"next"}}, {1, 3}},  // a record keeps its first line
      {"\"say \"\"hi\"\"\",\"\"\n", {{"say \"hi\"", ""}}, {1}},
      {"a,\n", {{"a", ""}}, {1}},
      {"   \n", {{"   "}}, {1}},  // spaces are a record of one cell
      {"\"q\"tail,b\n", {{"qtail", "b"}}, {1}},
  };
  for (const auto& c : cases) {
    auto records = parse_csv(c.text, ',');
    ASSERT_TRUE(records) << c.text;
    std::vector<Fields> fields;
    std::vector<std::uint64_t> lines;
    for (const auto& r : *records) {
      fields.push_back(r.fields);
      lines.push_back(r.line);
    }
    EXPECT_EQ(fields, c.fields) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// A file is read piece by piece: wherever a piece ends, the records come out as from the whole text.
TEST(CsvRecords, ATextCutAnywhereReadsAsTheWhole) {
  const std::string texts[] = {
      "a,b\r\n1,2\r\n",                              // a CR LF cut between its two halves
      "\"say \"\"hi\"\"\",x\n\"two\r\nlines\"\r\n",  // a doubled quote and a quoted CR LF cut in two
      "a\rb\r\r\nc",                                 // CRs alone, a blank line, no line end at the end
      "\"q\"tail,,\n\n\n\"\"\n",                     // text after a closing quote, empty cells, blank lines
  };
  for (const std::string& text : texts) {
    auto whole = parse_csv(text, ',');
    ASSERT_TRUE(whole) << text;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::vector<CsvRecord> read;
      CsvPlace place;
      CsvRecord record;
      // First what the piece holds, then the rest of the text with the end known.
      for (const bool last : {false, true}) {
        const std::string_view seen = last ? std::string_view(text) : std::string_view(text).substr(0, cut);
        for (;;) {
          auto step = next_csv_record(seen, ',', last, place, record);
          ASSERT_TRUE(step) << text;
          if (*step != CsvStep::record) break;
          read.push_back(record);
        }
      }
      ASSERT_EQ(read.size(), whole->size()) << text << " cut at " << cut;
      for (std::size_t r = 0; r < read.size(); ++r) {
        EXPECT_EQ(read[r].fields, (*whole)[r].fields) << text << " cut at " << cut;
        EXPECT_EQ(read[r].line, (*whole)[r].line) << text << " cut at " << cut;
      }
    }
  }
}

TEST(CsvRecords, AQuoteLeftOpenIsAnError) {
  auto records = parse_csv("a,b\n\"open,\nstill\n", ',');
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error(), "a quoted value that begins on line 2 is never closed");
}

// A record holds at most most_csv_fields values: one more is refused as soon as it is read, whole
// text or piece, so a line of a million delimiters never becomes a million strings.
TEST(CsvRecords, ARecordOfMoreValuesThanATableCouldTakeIsAnError) {
  const std::string widest = std::string(most_csv_fields - 1, ',') + "\n";
  auto fits = parse_csv(widest, ',');
  ASSERT_TRUE(fits);
  ASSERT_EQ(fits->size(), 1u);
  EXPECT_EQ((*fits)[0].fields.size(), most_csv_fields);

  const std::string wider = "a\n" + std::string(most_csv_fields * 4, ',');
  auto refused = parse_csv(wider, ',');
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("line 2 holds more than 16384 values"), std::string::npos) << refused.error();
  for (const bool last : {false, true}) {
    CsvPlace place;
    CsvRecord record;
    auto first = next_csv_record(wider, ',', last, place, record);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, CsvStep::record);
    auto second = next_csv_record(wider, ',', last, place, record);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, CsvStep::too_wide) << "last " << last;
    EXPECT_EQ(place.line, 2u);
    EXPECT_LE(record.fields.size(), most_csv_fields + 1);
  }
  // Another delimiter: the same line is one value.
  auto one = parse_csv(wider, ';');
  ASSERT_TRUE(one);
  EXPECT_EQ(one->back().fields.size(), 1u);
}

}  // namespace csv_records_test
}  // namespace velk::import
