// The child's answers read back as written, and a damaged or cut answer, as a dying or hostile child
// would send, refused rather than read in part.
#include "import/access/access_answer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
  // A text whose length runs past its row, a value of no kind, a yes/no that is neither, and a row
  // whose stated length is not that of its values.
  const std::string head = [] {
    Writer out(-1);
    out.column({"a", access_type::text, false, 10, 0, 0});
    return out.kept();
  }();
  const auto row = [](const std::string& values, std::size_t length) {
    std::string out("R\1\0\0\0", 5);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(length >> (8 * i)));
    return out + values;
  };
  const std::string count("K\1\0\0\0\0\0\0\0Z", 10);
  const std::string text_past("\x04\x05\0\0\0abc", 8);
  for (const std::string& part :
       {row(text_past, text_past.size()), row(std::string("\x0a", 1), 1), row(std::string("\x01\x02", 2), 2),
        row(std::string("\0", 1), 0), row(std::string("\0\0", 2), 2), row(std::string("\0", 1), 2) + "K"}) {
    EXPECT_TRUE(damaged(head + part + count)) << part.size();
  }
  EXPECT_FALSE(damaged(head + row(std::string("\0", 1), 1) + count)) << "the well-formed row";
}

// Rows of several columns, as a table the reader sends in many parts.
std::string rows_answer(std::uint32_t rows, std::vector<std::size_t>* row_ends = nullptr) {
  Writer out(-1);
  out.column({"n", access_type::long_integer, true, 4, 0, 0});
  out.column({"t", access_type::memo, false, 0, 0, 0});
  for (std::uint32_t r = 0; r < rows; ++r) {
    out.row_start(2);
    out.value(access_value::Whole{r});
    out.value(access_value::Text{std::string(r % 7 * 300, 'x')});
    if (row_ends) row_ends->push_back(out.kept().size());
  }
  out.counted(rows);
  out.end();
  return out.kept();
}

// A reader that keeps the numbers of the rows handed on.
struct Taken {
  std::vector<std::int64_t> numbers;
  access_answer::TableReader reader{
      [this](const std::vector<AccessColumnDef>& columns, std::vector<AccessValue>& row) -> ImportResult<void> {
        if (columns.size() != 2 || row.size() != 2) return std::unexpected(plain_error("out of shape"));
        numbers.push_back(std::get<access_value::Whole>(row[0]).value);
        return {};
      }};
};

TEST(AccessAnswers, ATableReadAsItComesHandsOnEachRowOnceItIsWhole) {
  std::vector<std::size_t> row_ends;
  const std::string whole = rows_answer(40, &row_ends);
  std::vector<std::int64_t> all(40);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int64_t>(i);

  // A byte at a time: each row comes out with its last byte, not before.
  Taken bytewise;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    ASSERT_TRUE(bytewise.reader.take(whole.substr(at, 1))) << at;
    const auto ended = std::upper_bound(row_ends.begin(), row_ends.end(), at + 1) - row_ends.begin();
    ASSERT_EQ(bytewise.numbers.size(), static_cast<std::size_t>(ended)) << at;
  }
  auto end = bytewise.reader.finish();
  ASSERT_TRUE(end) << text_of(end.error());
  EXPECT_EQ(bytewise.numbers, all);
  EXPECT_EQ(end->rows, 40u);
  EXPECT_EQ(end->counted, 40u);
  EXPECT_EQ(end->unreadable, 0u);
  ASSERT_EQ(end->columns.size(), 2u);
  EXPECT_EQ(end->columns[1].name, "t");

  // Cut in two anywhere, and in the pipe's parts of varied sizes, the same rows.
  for (std::size_t cut = 0; cut <= whole.size(); cut += 97) {
    Taken halves;
    ASSERT_TRUE(halves.reader.take(whole.substr(0, cut)));
    ASSERT_TRUE(halves.reader.take(whole.substr(cut)));
    ASSERT_TRUE(halves.reader.finish()) << cut;
    EXPECT_EQ(halves.numbers, all) << cut;
  }
  for (const std::size_t part : {3u, 1000u, 4096u}) {
    Taken parts;
    for (std::size_t at = 0; at < whole.size(); at += part) ASSERT_TRUE(parts.reader.take(whole.substr(at, part)));
    ASSERT_TRUE(parts.reader.finish()) << part;
    EXPECT_EQ(parts.numbers, all) << part;
  }
}

TEST(AccessAnswers, AnAnswerCutOrDamagedAfterRowsWereHandedOnIsRefused) {
  std::vector<std::size_t> row_ends;
  const std::string whole = rows_answer(40, &row_ends);
  const std::string damaged_words = "access: this file could not be read; it may be damaged";
  const std::size_t middle = row_ends[19];

  // Cut in the middle of a row, or between two: what came is handed on, and the end refuses it.
  for (const std::size_t cut : {middle, middle + 5}) {
    Taken cut_short;
    ASSERT_TRUE(cut_short.reader.take(whole.substr(0, cut)));
    EXPECT_EQ(cut_short.numbers.size(), 20u);
    auto end = cut_short.reader.finish();
    ASSERT_FALSE(end);
    EXPECT_EQ(text_of(end.error()), damaged_words);
  }

  // A part of no kind after twenty rows refuses at once, and everything after it.
  Taken damaged;
  ASSERT_TRUE(damaged.reader.take(whole.substr(0, middle)));
  auto refused = damaged.reader.take("Q" + whole.substr(middle));
  ASSERT_FALSE(refused);
  EXPECT_EQ(text_of(refused.error()), damaged_words);
  EXPECT_EQ(damaged.numbers.size(), 20u);
  EXPECT_FALSE(damaged.reader.take(whole.substr(middle)));
  EXPECT_FALSE(damaged.reader.finish());

  // A row that says it is longer than a row may be is refused on its first bytes, not held.
  Taken huge;
  std::string claim = whole.substr(0, middle) + std::string("R\2\0\0\0", 5);
  const std::uint32_t length = access_answer::most_row_bytes + 1;
  for (int i = 0; i < 4; ++i) claim.push_back(static_cast<char>(length >> (8 * i)));
  auto too_long = huge.reader.take(claim);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(text_of(too_long.error()), damaged_words);

  // The sink's own refusal stops the reading and is its answer.
  int seen = 0;
  access_answer::TableReader stopping([&](const std::vector<AccessColumnDef>&, std::vector<AccessValue>&) {
    return ++seen == 3 ? ImportResult<void>(std::unexpected(plain_error("the batch was refused")))
                       : ImportResult<void>{};
  });
  auto stopped = stopping.take(whole);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(text_of(stopped.error()), "the batch was refused");
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(stopping.finish());
}

}  // namespace access_answer_test
}  // namespace velk::import
