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

TEST(CsvRecords, AQuoteLeftOpenIsAnError) {
  auto records = parse_csv("a,b\n\"open,\nstill\n", ',');
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error(), "a quoted value that begins on line 2 is never closed");
}

}  // namespace csv_records_test
}  // namespace velk::import
