// The child's answers read back as written, and a damaged or cut answer, as a dying or hostile child
// would send, refused rather than read in part.
#include "import/access/access_answer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velk::import {
namespace access_answer_test {

using access_answer::Writer;

std::string text_of(const ImportError& error) { return import_error_text(error); }

// A table with one column of each kind a value can take, one row of values and one of nulls.
std::string table_answer() {
  Writer out(-1);
  const std::vector<AccessValue> values = {
      access_value::Null{},
      access_value::YesNo{true},
      access_value::Whole{std::numeric_limits<std::int64_t>::min()},
      access_value::Floating{-0.0},
      access_value::Text{std::string("a\0b", 3)},
      access_value::Binary{1ull << 40},
      access_value::DayCount{45000.75},
      access_value::DateText{"2024-02-29 13:45:00.1234567"},
      access_value::Amount{"-12.3400"},
      access_value::Unreadable{},
  };
  for (std::size_t i = 0; i < values.size(); ++i)
    out.column({"c" + std::to_string(i), static_cast<int>(i), i == 2, -1, 18, 4});
  out.row_start(static_cast<std::uint32_t>(values.size()));
  for (const auto& v : values) out.value(v);
  out.row_start(static_cast<std::uint32_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) out.value(access_value::Null{});
  out.counted(5);
  out.end();
  return out.kept();
}

TEST(AccessAnswers, ATableReadsBackAsWritten) {
  auto table = access_answer::read_table(table_answer());
  ASSERT_TRUE(table) << text_of(table.error());
  ASSERT_EQ(table->columns.size(), 10u);
  EXPECT_EQ(table->columns[2].name, "c2");
  EXPECT_TRUE(table->columns[2].auto_number);
  EXPECT_FALSE(table->columns[3].auto_number);
  EXPECT_EQ(table->columns[5].length, -1);
  EXPECT_EQ(table->columns[5].precision, 18);
  EXPECT_EQ(table->columns[5].scale, 4);
  ASSERT_EQ(table->rows.size(), 2u);
  const auto& row = table->rows[0];
  EXPECT_TRUE(std::holds_alternative<access_value::Null>(row[0]));
  EXPECT_TRUE(std::get<access_value::YesNo>(row[1]).value);
  EXPECT_EQ(std::get<access_value::Whole>(row[2]).value, std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(std::signbit(std::get<access_value::Floating>(row[3]).value));
  EXPECT_EQ(std::get<access_value::Text>(row[4]).value, std::string("a\0b", 3));
  EXPECT_EQ(std::get<access_value::Binary>(row[5]).size, 1ull << 40);
  EXPECT_EQ(std::get<access_value::DayCount>(row[6]).days, 45000.75);
  EXPECT_EQ(std::get<access_value::DateText>(row[7]).value, "2024-02-29 13:45:00.1234567");
  EXPECT_EQ(std::get<access_value::Amount>(row[8]).value, "-12.3400");
  EXPECT_TRUE(std::holds_alternative<access_value::Unreadable>(row[9]));
  EXPECT_EQ(table->counted, 5u);
  EXPECT_EQ(table->unreadable, 3u);
}

TEST(AccessAnswers, ACatalogAndTheTextFlagReadBack) {
  Writer out(-1);
  out.catalog_entry({"Table1", 1, 0});
  out.catalog_entry({"MSysObjects", 1, 0x80000002u});
  out.end();
  auto catalog = access_answer::read_catalog(out.kept());
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->size(), 2u);
  EXPECT_EQ((*catalog)[1].name, "MSysObjects");
  EXPECT_EQ((*catalog)[1].flags, 0x80000002u);

  Writer flag(-1);
  flag.stores_utf16(false);
  flag.end();
  auto utf16 = access_answer::read_stores_utf16(flag.kept());
  ASSERT_TRUE(utf16);
  EXPECT_FALSE(*utf16);
}

TEST(AccessAnswers, TheReadersRefusalIsPassedOnInItsWords) {
  // A refusal may come after some rows, when a later value cannot be read.
  std::string answer = table_answer();
  answer.resize(answer.size() - 10);  // the count and the end
  Writer rest(-1);
  rest.refusal("a value of c4 in T is longer than Velkora reads");
  rest.end();
  answer += rest.kept();
  auto table = access_answer::read_table(answer);
  ASSERT_FALSE(table);
  EXPECT_EQ(text_of(table.error()), "access: a value of c4 in T is longer than Velkora reads");
}

TEST(AccessAnswers, EveryCutOfAnAnswerIsRefused) {
  const std::string whole = table_answer();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    auto table = access_answer::read_table(std::string_view(whole).substr(0, size));
    ASSERT_FALSE(table) << size;
    EXPECT_EQ(text_of(table.error()), "access: this file could not be read; it may be damaged") << size;
  }
  EXPECT_FALSE(access_answer::read_table(whole + "Z"));
}

TEST(AccessAnswers, AnAnswerOutOfShapeIsRefused) {
  const auto damaged = [](const std::string& answer) {
    auto table = access_answer::read_table(answer);
    return !table && text_of(table.error()) == "access: this file could not be read; it may be damaged";
  };
  {
    Writer out(-1);  // a row of two values in a table of one column
    out.column({"a", access_type::text, false, 10, 0, 0});
    out.row_start(2);
    out.value(access_value::Null{});
    out.value(access_value::Null{});
    out.counted(1);
    out.end();
    EXPECT_TRUE(damaged(out.kept()));
  }
  {
    Writer out(-1);  // a column after the rows began
    out.column({"a", access_type::text, false, 10, 0, 0});
    out.row_start(1);
    out.value(access_value::Null{});
    out.column({"b", access_type::text, false, 10, 0, 0});
    out.counted(1);
    out.end();
    EXPECT_TRUE(damaged(out.kept()));
  }
  {
    Writer out(-1);  // no count of rows
    out.column({"a", access_type::text, false, 10, 0, 0});
    out.end();
    EXPECT_TRUE(damaged(out.kept()));
  }
  // A text whose length runs past the answer, a value of no kind, a yes/no that is neither.
  const std::string head = [] {
    Writer out(-1);
    out.column({"a", access_type::text, false, 10, 0, 0});
    out.row_start(1);
    return out.kept();
  }();
  for (const std::string& value : {std::string("\x04\xff\xff\xff\x7f"
                                               "abc",
                                               8),
                                   std::string("\x0a", 1), std::string("\x01\x02", 2)}) {
    EXPECT_TRUE(damaged(head + value + std::string("K\1\0\0\0\0\0\0\0Z", 10))) << value.size();
  }
}

}  // namespace access_answer_test
}  // namespace velk::import
