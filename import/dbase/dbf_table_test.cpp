// dBASE tables: the fixtures read in place against values read by an independent reader, damaged
// headers and memo pointers made by hand, and the memo-file rules.
#include "import/dbase/dbf_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/db/temp_folder_testing.hpp"
#include "import/dbase/dbf_values.hpp"
#include "import/dbase/memo_file.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {
namespace dbf_table_test {

namespace ft = core::value::field_type;
using core::value::Value;

std::filesystem::path fixtures() {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / ".." / "shared" / "fixtures" / "dbf";
}

DbfTable open_table(const std::filesystem::path& path) {
  auto header = read_dbf_header(path);
  EXPECT_TRUE(header) << import_error_text(header.error());
  return {path, header.value_or(DbfHeader{}), std::nullopt};
}

// The values python3-dbf reads from the fixtures (deleted records left out, texts without their padding).
struct Expected {
  std::string name;
  std::string birthdate;
  std::string memo;
};
const Expected kept[] = {{"Alice", "1987-03-01", "Alice memo"}, {"Bob", "1980-11-12", "Bob memo"}};

TEST(DbfFixtures, PeopleAndMemotestReadAsAnIndependentReaderReadsThem) {
  for (const std::string name : {"people.dbf", "memotest.dbf"}) {
    const bool memos = name == "memotest.dbf";
    const DbfTable table = open_table(fixtures() / name);
    auto preview = preview_dbf(table, 5);
    ASSERT_TRUE(preview) << import_error_text(preview.error());
    EXPECT_EQ(preview->rows, 2u) << name;
    EXPECT_EQ(preview->skipped_deleted, 1u);
    EXPECT_EQ(preview->encoding, "windows-1252");  // language driver 0
    EXPECT_TRUE(preview->encoding_inferred);
    ASSERT_EQ(preview->fields.size(), memos ? 3u : 2u);
    EXPECT_EQ(preview->fields[0].source_name, "NAME");
    EXPECT_EQ(preview->fields[0].source_type, "C(16)");
    EXPECT_EQ(preview->fields[0].field_type, core::value::FieldType{ft::Text{16}});
    EXPECT_EQ(preview->fields[1].source_type, "D(8)");
    EXPECT_EQ(preview->fields[0].samples, (std::vector<std::string>{"Alice", "Bob"}));
    EXPECT_EQ(preview->fields[1].samples, (std::vector<std::string>{"1987-03-01", "1980-11-12"}));
    if (memos) {
      EXPECT_EQ(preview->fields[2].source_type, "M(4)");
      EXPECT_EQ(preview->fields[2].samples, (std::vector<std::string>{"Alice memo", "Bob memo"}));
      EXPECT_EQ(preview->warnings,
                std::vector<std::string>{
                    "The long text in 'MEMO' is stored in 'memotest.FPT', which was found and will be imported."});
    }
    std::vector<core::value::FieldType> types{ft::Text{16}, ft::Date{}};
    if (memos) types.push_back(ft::Memo{});
    auto rows = read_dbf(table, types);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
      EXPECT_EQ(rows->rows[r][0], Value::text(kept[r].name));
      EXPECT_EQ(rows->rows[r][1], Value::date(kept[r].birthdate));
      if (memos) {
        EXPECT_EQ(rows->rows[r][2], Value::text(kept[r].memo));
      }
    }
    EXPECT_EQ(rows->row_numbers, (std::vector<std::uint64_t>{1, 2}));
    auto grew = read_dbf(table, {ft::Text{}});
    ASSERT_FALSE(grew);
    EXPECT_EQ(import_error_text(grew.error()).rfind("The file has ", 0), 0u);
  }
}

// A table built byte by byte: a header, field descriptors and records.
struct Builder {
  std::uint8_t version = 0x03;
  std::uint8_t driver = 0x57;
  std::vector<std::tuple<std::string, char, std::uint8_t, std::uint8_t>> fields;
  std::vector<std::string> records;
  std::optional<std::uint32_t> count;
  std::optional<std::uint16_t> record_length;

  std::string bytes() const {
    std::uint16_t length = 1;
    for (const auto& f : fields) length += std::get<2>(f);
    const std::uint16_t rl = record_length.value_or(length);
    const std::uint16_t hl = static_cast<std::uint16_t>(32 + 32 * fields.size() + 1);
    std::string b(32, '\0');
    b[0] = static_cast<char>(version);
    const std::uint32_t n = count.value_or(static_cast<std::uint32_t>(records.size()));
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>(n >> (8 * i));
    b[8] = static_cast<char>(hl & 0xFF);
    b[9] = static_cast<char>(hl >> 8);
    b[10] = static_cast<char>(rl & 0xFF);
    b[11] = static_cast<char>(rl >> 8);
    b[29] = static_cast<char>(driver);
    for (const auto& [name, kind, len, dec] : fields) {
      std::string d(32, '\0');
      d.replace(0, std::min<std::size_t>(name.size(), 11), name.substr(0, 11));
      d[11] = kind;
      d[16] = static_cast<char>(len);
      d[17] = static_cast<char>(dec);
      b += d;
    }
    b += '\x0D';
    for (const auto& r : records) b += r;
    return b;
  }
};

class DbfBytes : public ::testing::Test {
 protected:
  core::testing::TestFolder folder;
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(DbfBytes, HeadersTheFileDoesNotBearOutAreRefused) {
  Builder good;
  good.fields = {{"NAME", 'C', 4, 0}};
  good.records = {" abcd"};
  EXPECT_TRUE(read_dbf_header(write("good.dbf", good.bytes())));

  struct Case {
    const char* what;
    std::string bytes;
  };
  Builder zero = good;
  zero.record_length = 0;  // would step by nothing, or wrap below zero
  Builder short_record = good;
  short_record.record_length = 3;  // the field reaches past the record
  Builder no_fields;
  std::string past_end = good.bytes();
  past_end[8] = '\xFF';  // a header longer than the file
  past_end[9] = '\x7F';
  const Case cases[] = {
      {"too short", std::string(20, '\0')},
      {"record length 0", zero.bytes()},
      {"fields past the record", short_record.bytes()},
      {"no fields", no_fields.bytes()},
      {"header past the file", past_end},
  };
  for (const auto& c : cases) {
    auto header = read_dbf_header(write("bad.dbf", c.bytes));
    ASSERT_FALSE(header) << c.what;
    EXPECT_EQ(import_error_text(header.error()),
              "'bad.dbf' could not be read: it is empty, damaged, or not the kind of file its name says.")
        << c.what;
  }

  // A huge announced count reads only the whole records that are there.
  Builder huge = good;
  huge.count = 0xFFFFFFFF;
  huge.records = {" abcd", "*gone", " efgh", " ij"};
  const DbfTable table = open_table(write("huge.dbf", huge.bytes()));
  auto preview = preview_dbf(table, 5);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->rows, 2u);
  EXPECT_EQ(preview->skipped_deleted, 1u);
}

TEST_F(DbfBytes, FieldValuesConvertToTheirTargets) {
  Builder b;
  b.fields = {{"TXT", 'C', 7, 0}, {"QTY", 'N', 6, 2}, {"OK", 'L', 1, 0}, {"YEAR", 'N', 4, 0}};
  b.records = {"   abc   12.35T1999", "  12a      1.5?2005", "              F    ", "*x         1.0T1850"};
  const DbfTable table = open_table(write("values.dbf", b.bytes()));
  auto preview = preview_dbf(table, 5);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->fields[1].source_type, "N(6,2)");
  EXPECT_EQ(preview->fields[1].field_type, (core::value::FieldType{ft::Decimal{2, std::nullopt}}));
  EXPECT_EQ(preview->fields[0].samples, (std::vector<std::string>{"  abc", " 12a", "\u2014"}));
  EXPECT_EQ(preview->fields[2].samples, (std::vector<std::string>{"true", "\u2014", "false"}));
  EXPECT_FALSE(preview->fields[3].shown.separator);  // years, the deleted 1850 not counted
  EXPECT_EQ(preview->encoding, "windows-1252");
  EXPECT_FALSE(preview->encoding_inferred);

  auto rows = read_dbf(table, {ft::Integer{}, ft::Integer{}, ft::Boolean{}, ft::Integer{}});
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->rows[0][0].is_null());          // "  abc" is no whole number
  EXPECT_EQ(rows->rows[0][1], Value::integer(12));  // 12.35 truncated
  EXPECT_TRUE(rows->rows[1][0].is_null());          // a leading space is not trimmed for numbers
  EXPECT_TRUE(rows->rows[2][0].is_null());          // blank: nothing held
  EXPECT_EQ(rows->emptied, (std::vector<std::uint64_t>{2, 0, 0, 0}));
  auto decimals = read_dbf(table, {ft::Text{}, ft::Decimal{1, std::nullopt}, ft::Text{}, ft::Text{}});
  ASSERT_TRUE(decimals);
  EXPECT_EQ(decimals->rows[0][0], Value::text("  abc"));
  EXPECT_EQ(decimals->rows[0][1], Value::decimal("12.3"));
  EXPECT_EQ(decimals->rows[1][1], Value::decimal("1.5"));
  EXPECT_EQ(decimals->rows[0][2], Value::boolean(true));
}

// A table of several reads' worth of records, some deleted, whose header announces more than the
// file holds and whose last record is cut short: every whole record comes through, in batches.
TEST_F(DbfBytes, ATableLongerThanOneReadComesThroughInBatches) {
  Builder b;
  b.fields = {{"NO", 'N', 7, 0}};
  constexpr int records = 200000;
  std::uint64_t deleted = 0;
  for (int i = 0; i < records; ++i) {
    const bool gone = i % 1000 == 999;
    deleted += gone ? 1 : 0;
    std::string number = std::to_string(i);
    b.records.push_back(std::string(gone ? "*" : " ") + std::string(7 - number.size(), ' ') + number);
  }
  b.count = records + 5;
  const DbfTable table = open_table(write("long.dbf", b.bytes() + " 12"));
  ASSERT_GT(b.bytes().size(), std::size_t{1} << 20);

  std::vector<std::size_t> sizes;
  Value last;
  std::uint64_t last_number = 0;
  auto streamed = stream_dbf(table, {ft::Integer{}}, [&](SourceRows& batch) -> ImportResult<void> {
    sizes.push_back(batch.rows.size());
    last = batch.rows.back()[0];
    last_number = batch.row_numbers.back();
    return {};
  });
  ASSERT_TRUE(streamed) << import_error_text(streamed.error());
  const std::uint64_t kept = records - deleted;
  EXPECT_EQ(streamed->rows, kept);
  EXPECT_EQ(sizes.size(), (kept + rows_per_batch - 1) / rows_per_batch);
  EXPECT_EQ(sizes.front(), rows_per_batch);
  EXPECT_EQ(last, Value::integer(records - 2));  // the last record is deleted
  EXPECT_EQ(last_number, kept);                  // rows are numbered as read, deleted ones left out

  auto run = dbf_run_preview(table);
  auto full = preview_dbf(table, 5);
  ASSERT_TRUE(run);
  ASSERT_TRUE(full);
  EXPECT_EQ(run->skipped_deleted, deleted);
  EXPECT_EQ(full->skipped_deleted, deleted);
  EXPECT_EQ(full->rows, kept);
}

TEST_F(DbfBytes, MemoPointersAreBoundedByTheMemoFile) {
  Builder b;
  b.version = 0x30;
  b.fields = {{"NOTE", 'M', 10, 0}};
  b.records = {"          1", "        100", "       12AB", "           "};
  const auto path = write("notes.dbf", b.bytes());
  // A FoxPro memo file of 64-byte blocks: header block 0, one memo in block 1.
  std::string fpt(64, '\0');
  fpt[7] = 64;
  std::string block("\0\0\0\1\0\0\0\x05hello", 13);
  block.resize(64, '\0');
  write("NOTES.FPT", fpt + block);
  const DbfTable table = open_table(path);
  auto preview = preview_dbf(table, 5);
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->remarks.size(), 1u);
  EXPECT_EQ(preview->remarks[0].said.key, "import.memoUnreadable");
  EXPECT_EQ(preview->remarks[0].said.params.at("count"), "2");
  auto rows = read_dbf(table, {ft::Memo{}});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->rows[0][0], Value::text("hello"));
  EXPECT_TRUE(rows->rows[1][0].is_null());
  EXPECT_EQ(rows->emptied, std::vector<std::uint64_t>{2});

  // Without the memo file the preview says where it should be.
  std::filesystem::remove(folder / "NOTES.FPT");
  auto missing = preview_dbf(table, 5);
  ASSERT_TRUE(missing);
  ASSERT_EQ(missing->remarks.size(), 1u);
  EXPECT_EQ(missing->remarks[0].said.params.at("memo"), "notes.dbt");
  EXPECT_EQ(missing->fields[0].samples[0], "\u2014");
}

// A memo's text ends where its length says, as dbfread reads it: the line break it was written
// with at its end is its own, and a character field's padding is no part of a memo.
TEST_F(DbfBytes, AMemoKeepsTheLineBreakAtItsEnd) {
  Builder b;
  b.version = 0x30;
  b.fields = {{"NOTE", 'M', 10, 0}, {"NAME", 'C', 8, 0}};
  b.records = {"          1Ann     ", "          2Bob     "};
  const auto path = write("notes.dbf", b.bytes());
  std::string fpt(64, '\0');
  fpt[7] = 64;
  const auto block = [](const std::string& text) {
    std::string out("\0\0\0\1\0\0\0", 7);
    out += static_cast<char>(text.size());
    out += text;
    out.resize(64, '\0');
    return out;
  };
  write("NOTES.FPT", fpt + block("first line\r\nsecond\r\n") + block("padded   "));
  auto rows = read_dbf(open_table(path), {ft::Memo{}, ft::Text{8}});
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  ASSERT_EQ(rows->rows.size(), 2u);
  EXPECT_EQ(rows->rows[0][0], Value::text("first line\r\nsecond\r\n"));
  EXPECT_EQ(rows->rows[1][0], Value::text("padded   "));
  EXPECT_EQ(rows->rows[0][1], Value::text("Ann"));
}

// Field names are bytes of the table's code page as its texts are, as Python's codecs decode them:
// CP1251's "\xC8\xCC\xDF" is "ИМЯ" once that page is chosen, and CP866's "\x88\x8C\x9F" is the
// same under the language driver that names CP866; a name in ASCII reads the same under any.
TEST_F(DbfBytes, FieldNamesAreReadInTheTablesCodePage) {
  struct Case {
    std::uint8_t driver;
    std::optional<std::string> chosen;
    std::string name;
  };
  const Case cases[] = {{0x00, "windows-1251", "\xC8\xCC\xDF"}, {0x65, std::nullopt, "\x88\x8C\x9F"}};
  for (const Case& c : cases) {
    Builder b;
    b.driver = c.driver;
    b.fields = {{c.name, 'C', 4, 0}, {"CITY", 'C', 4, 0}};
    b.records = {" AnnOslo"};
    DbfTable table = open_table(write("names.dbf", b.bytes()));
    if (c.chosen) table.chosen = encoding_for_label(*c.chosen);
    auto preview = preview_dbf(table, 5);
    ASSERT_TRUE(preview) << import_error_text(preview.error());
    ASSERT_EQ(preview->fields.size(), 2u);
    EXPECT_EQ(preview->fields[0].source_name, "\u0418\u041C\u042F") << int(c.driver);
    EXPECT_EQ(preview->fields[1].source_name, "CITY");
  }
}

TEST(MemoRules, PointersAndSoftReturns) {
  EXPECT_TRUE(std::holds_alternative<NoMemo>(parse_memo_ref("          ")));
  EXPECT_EQ(std::get<std::uint64_t>(parse_memo_ref("0000000012")), 12u);
  EXPECT_TRUE(std::holds_alternative<BadMemo>(parse_memo_ref("  12AB    ")));
  EXPECT_TRUE(std::holds_alternative<BadMemo>(parse_memo_ref("   -      ")));
  EXPECT_TRUE(std::holds_alternative<BadMemo>(parse_memo_ref("99999999999999999999")));
  EXPECT_EQ(std::get<std::uint64_t>(parse_memo_ref(std::string("\x05\0\0\0", 4))), 5u);

  const std::string soft =
      "a\x8D\x0A"
      "b\r\nc";
  EXPECT_EQ(mend_soft_returns(soft, *encoding_for_label("IBM850")), "a\r\nb\r\nc");
  EXPECT_EQ(mend_soft_returns(soft + "\n", *encoding_for_label("IBM850")), soft + "\n");
  const std::string ends =
      "a\x8D\x0A"
      "b\x8D\x0A";
  EXPECT_EQ(mend_soft_returns(ends, *encoding_for_label("windows-1252")), "a\r\nb\r\n");
  EXPECT_EQ(mend_soft_returns(ends, *encoding_for_label("IBM850")), "a\r\nb\x8D\x0A");
  EXPECT_EQ(mend_soft_returns(ends, *encoding_for_label("UTF-8")), ends);
}

TEST_F(DbfBytes, ATableNamingNoCodePageIsReadAsWesternAndItsBytesNameAnother) {
  // The texts' bytes as Python's codecs encode them (utf-8, cp1251, cp850, cp1252); each table
  // names no code page, so it reads as windows-1252 and its preview names what the bytes say,
  // which, once chosen, reads the texts as Python's codecs decode them.
  struct Case {
    const char* what;
    std::vector<std::string> bytes;
    std::optional<std::string> suggested;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"multi-byte UTF-8",
       {"\xE6\x99\xAE\xE6\x9E\x97\xE6\x96\xAF\xE9\xA1\xBF\xE5\xA4\xA7\xE5\xAD\xA6", "Zo\xC3\xAB \xC3\x98rsted"},
       "UTF-8",
       {"普林斯顿大学", "Zoë Ørsted"}},
      {"Cyrillic in CP1251",
       {"\xC3.\xC2.\xC3\xE8\xF0\xE8\xF7", "\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xE5\xF2\xF0", "\xCC\xEE\xF1\xEA\xE2\xE0"},
       "windows-1251",
       {"Г.В.Гирич", "Иванов Петр", "Москва"}},
      {"German in the DOS page CP850",
       {"M\x81ller", "M\x81nchen", "K\x94ln", "Z\x81rich"},
       "IBM850",
       {"Müller", "München", "Köln", "Zürich"}},
      // Accents, curly quotes and an apostrophe of Windows-1252 itself: nothing to name.
      {"Windows-1252",
       {"M\xFCller", "Caf\xE9 cr\xE8me", "don\x92t", "\x93quoted\x94",
        "Jos\xE9 N\xFA\xF1"
        "ez"},
       std::nullopt,
       {"Müller", "Café crème", "don’t", "“quoted”", "José Núñez"}},
      {"ASCII", {"Smith & Co", "north wing"}, std::nullopt, {"Smith & Co", "north wing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builder b;
    b.driver = 0x00;
    b.fields = {{"NAME", 'C', 24, 0}};
    for (const auto& text : c.bytes) b.records.push_back(" " + text + std::string(24 - text.size(), ' '));
    DbfTable table = open_table(write("named.dbf", b.bytes()));
    auto preview = preview_dbf(table, 10);
    ASSERT_TRUE(preview) << import_error_text(preview.error());
    EXPECT_EQ(preview->encoding, "windows-1252");
    EXPECT_TRUE(preview->encoding_inferred);
    EXPECT_EQ(preview->encoding_suggested, c.suggested);
    table.chosen = encoding_for_label(c.suggested.value_or("windows-1252"));
    auto chosen = preview_dbf(table, 10);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->fields[0].samples, c.texts);
    EXPECT_FALSE(chosen->encoding_suggested);  // a person's choice is not second-guessed

    // A header that names its code page is taken at its word.
    b.driver = 0x57;
    auto named = preview_dbf(open_table(write("named.dbf", b.bytes())), 10);
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->encoding_suggested);
  }
}

TEST(DbfCodePage, LanguageDriversAndChoices) {
  const std::pair<std::uint8_t, std::string> cases[] = {{0x57, "windows-1252"}, {0x02, "IBM850"}, {0x65, "IBM866"},
                                                        {0xC9, "windows-1251"}, {0xF0, "UTF-8"},  {0x7B, "Shift_JIS"}};
  for (const auto& [driver, name] : cases) {
    DbfTable table;
    table.header.language_driver = driver;
    EXPECT_EQ(dbf_code_page(table).encoding.name, name);
    EXPECT_FALSE(dbf_code_page(table).inferred);
  }
  DbfTable unknown;
  unknown.header.language_driver = 0x42;
  EXPECT_TRUE(dbf_code_page(unknown).inferred);
  unknown.chosen = encoding_for_label("cp865");
  EXPECT_EQ(dbf_code_page(unknown).encoding.name, "IBM865");
  EXPECT_FALSE(dbf_code_page(unknown).inferred);
}

}  // namespace dbf_table_test
}  // namespace velk::import
