// The parts of binary workbooks read forward a piece at a time: records cut across pieces read as
// they do whole, and a part cut short, a record longer than its part, and parts past the caps are
// refused. Parts are hand-made bytes here and in testdata/make_workbooks.py, and the values expected
// are the ones written.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "import/sheet/shown_cell_testing.hpp"
#include "import/sheet/workbook_source.hpp"
#include "import/sheet/xlsb_parts.hpp"

namespace velk::import {
namespace xlsb_records_test {

using testing::shown;

std::filesystem::path testdata(const std::string& name) {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "import" / "sheet" / "testdata" / name;
}

// A record: its type and size in 7-bit groups, then the payload.
std::string record(std::uint32_t type, const std::string& payload) {
  std::string out;
  const auto group = [&](std::uint32_t n) {
    do {
      out += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
      n >>= 7;
    } while (n != 0);
  };
  group(type);
  group(static_cast<std::uint32_t>(payload.size()));
  return out + payload;
}
std::string u32(std::uint32_t n) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(n >> (8 * i) & 0xFF);
  return out;
}
std::string f64(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
}
// An XLWideString of UTF-16 units given as UTF-16LE bytes.
std::string wide(const std::string& utf16le) { return u32(static_cast<std::uint32_t>(utf16le.size() / 2)) + utf16le; }
std::string ascii_wide(const std::string& text) {
  std::string units;
  for (const char c : text) units += std::string{c, '\0'};
  return wide(units);
}
std::string cell(std::uint32_t type, std::uint32_t column, const std::string& value) {
  return record(type, u32(column) + u32(0) + value);
}
std::string short_cell(std::uint32_t type, const std::string& value) { return record(type, u32(0) + value); }
std::string row(std::uint32_t number) { return record(0, u32(number) + std::string(8, '\0')); }

std::vector<std::vector<std::string>> shown_area(const UsedArea& area) {
  std::vector<std::vector<std::string>> out;
  for (const auto& cells : area.rows) {
    out.emplace_back();
    for (const auto& c : cells) out.back().push_back(shown(convert_cell(c)));
  }
  return out;
}

// Pieces of one byte and a few bytes cut every record, its type and size too; 64 bytes cut some;
// the reader's own piece holds the whole part.
const std::vector<std::size_t> piece_sizes = {1, 2, 3, 5, 7, 64, biff12::default_piece};

TEST(BinaryParts, RecordsCutAcrossPiecesReadAsTheyDoWhole) {
  // "Tōkyō 😀": the emoji is a surrogate pair, cut between its units by pieces of an odd size.
  const std::string tokyo("T\0\x4d\x01k\0y\0\x4d\x01 \0\x3d\xd8\x00\xde", 16);
  const std::string long_text(5000, 'x');
  const std::string strings = record(159, u32(4) + u32(4)) + record(19, std::string(1, '\0') + ascii_wide("")) +
                              record(19, std::string(1, '\0') + ascii_wide("Oslo")) +
                              record(19, std::string(1, '\0') + wide(tokyo)) +
                              record(19, std::string(1, '\0') + ascii_wide(long_text)) + record(160, "");
  const std::string sheet =
      record(129, "") + record(564, std::string(300, '\x7F')) +  // a record passed over, larger than small pieces
      row(0) + cell(6, 0, ascii_wide("Name")) + cell(7, 1, u32(2)) + cell(2, 2, u32(123u << 2 | 3u)) + row(1) +
      cell(5, 0, f64(2.5)) + short_cell(15, std::string(1, '\1')) + short_cell(17, wide(tokyo)) +
      cell(3, 3, std::string(1, '\x2A')) + cell(7, 4, u32(9)) + row(5) + cell(9, 0, f64(7) + std::string(10, '\0')) +
      cell(2, 3, u32(40u << 2 | 2u)) + short_cell(13, u32(41u << 2 | 2u)) + cell(7, 1, u32(3));
  const std::vector<std::vector<std::string>> expected = {
      {"T Name", "T T\u014dky\u014d \U0001F600", "F 1.23", "-", "-"},
      {"F 2.5", "Y", "T T\u014dky\u014d \U0001F600", "E #N/A", "E #REF!"},
      {},
      {},
      {},
      {"I 7", "T " + long_text, "-", "I 40", "I 41"},
  };
  for (const std::size_t piece : piece_sizes) {
    auto read = xlsb::read_shared_strings(strings, piece);
    ASSERT_TRUE(read) << piece << ": " << import_error_text(read.error());
    ASSERT_EQ(read->size(), 4u) << piece;
    EXPECT_EQ((*read)[0], "") << piece;
    EXPECT_EQ((*read)[1], "Oslo") << piece;
    EXPECT_EQ((*read)[2], "T\u014dky\u014d \U0001F600") << piece;
    EXPECT_EQ((*read)[3], long_text) << piece;
    const std::vector<ooxml::DateFormat> formats;
    auto area = xlsb::read_sheet_records(sheet, {*read, formats, false}, "S", piece);
    ASSERT_TRUE(area) << piece << ": " << import_error_text(area.error());
    EXPECT_EQ(area->columns, (std::vector<std::uint32_t>{1, 2, 3, 4, 5})) << piece;
    EXPECT_EQ(shown_area(*area), expected) << piece;
  }
}

TEST(BinaryParts, APartCutShortOrARecordLongerThanItsPartIsDamageAtEveryPieceSize) {
  struct Case {
    std::string what;
    std::string part;
    std::string says;
  };
  const std::string a1 = row(0) + cell(5, 0, f64(1));
  const std::vector<Case> cases = {
      {"cut in a type", a1 + "\x80", "sheet S is damaged"},
      {"cut in a size", a1 + std::string("\x05\x81", 2), "sheet S is damaged"},
      {"a size of five groups", a1 + std::string("\x05\xFF\xFF\xFF\xFF\x01", 6), "sheet S is damaged"},
      {"a type of three groups", a1 + std::string("\xFF\xFF\x01\x00", 4), "sheet S is damaged"},
      {"a cell longer than the part", a1 + record(5, std::string(16, '\0')).substr(0, 10), "sheet S is damaged"},
      {"a record passed over, longer than the part", a1 + record(564, std::string(400, '\0')).substr(0, 100),
       "sheet S is damaged"},
      {"a cell shorter than its fields", a1 + record(5, u32(1) + u32(0) + "\1\2"), "a cell of sheet S is damaged"},
      {"a row past the largest sheet", a1 + row(1'048'576), "a row of sheet S is out of range"},
      {"a column past the largest sheet", a1 + cell(5, 16'384, f64(1)), "a cell of sheet S is out of range"},
  };
  const SharedStrings strings;
  const std::vector<ooxml::DateFormat> formats;
  for (const auto& c : cases) {
    for (const std::size_t piece : piece_sizes) {
      auto area = xlsb::read_sheet_records(c.part, {strings, formats, false}, "S", piece);
      ASSERT_FALSE(area) << c.what << ", " << piece;
      EXPECT_NE(import_error_text(area.error()).find(c.says), std::string::npos)
          << c.what << ", " << piece << ": " << import_error_text(area.error());
    }
  }
  for (const std::size_t piece : piece_sizes) {
    EXPECT_FALSE(xlsb::read_shared_strings(record(19, std::string(1, '\0') + u32(3) + std::string("a\0", 2)), piece))
        << piece;
    EXPECT_FALSE(xlsb::read_shared_strings(record(19, std::string(1, '\0') + ascii_wide("ab")).substr(0, 8), piece))
        << piece;
    auto empty = xlsb::read_sheet_records("", {strings, formats, false}, "S", piece);
    ASSERT_TRUE(empty) << piece;
    EXPECT_TRUE(empty->rows.empty());
  }
  // A cell on each row of a diagonal: the rows padded to every column come to n squared cells from
  // some 25 bytes a row, held to the larger of a million cells and 16 a byte of what was read.
  const auto diagonal = [](std::uint32_t n) {
    std::string part;
    for (std::uint32_t r = 0; r < n; ++r) part += row(r) + cell(4, r, "\1");
    return part;
  };
  for (const std::size_t piece : {std::size_t{7}, biff12::default_piece}) {
    auto most = xlsb::read_sheet_records(diagonal(1000), {strings, formats, false}, "S", piece);
    ASSERT_TRUE(most) << piece << ": " << import_error_text(most.error());
    EXPECT_EQ(most->width, 1000u);
    auto past = xlsb::read_sheet_records(diagonal(1001), {strings, formats, false}, "S", piece);
    ASSERT_FALSE(past) << piece;
    EXPECT_EQ(import_error_text(past.error()), "the sheet's used area is larger than Velkora reads") << piece;
  }
}

TEST(BinaryParts, AWorkbookWhosePartsSpanManyPiecesReadsWhole) {
  // strings.xlsb (make_workbooks.py): row n of 10,000 holds the string S and n in five digits and the
  // number n; a last row holds "ab" 20,000 times, one record larger than a piece.
  auto source = open_workbook_source(testdata("strings.xlsb"), {});
  ASSERT_TRUE(source) << import_error_text(source.error());
  auto rows = open_workbook(*source);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->names, (std::vector<std::string>{"Code", "Number"}));
  ASSERT_EQ(rows->rows.size(), 10'001u);
  for (const std::size_t n : {1u, 2'731u, 5'000u, 10'000u}) {
    char code[8];
    std::snprintf(code, sizeof code, "S%05zu", n);
    EXPECT_EQ(shown(rows->rows[n - 1][0]), "T " + std::string(code)) << n;
    EXPECT_EQ(shown(rows->rows[n - 1][1]), "I " + std::to_string(n)) << n;
  }
  std::string ab;
  for (int i = 0; i < 20'000; ++i) ab += "ab";
  EXPECT_EQ(shown(rows->rows.back()[0]), "T " + ab);
}

TEST(BinaryParts, PartsCutShortInTheArchiveOrPastTheCapAreRefused) {
  struct Case {
    std::string file;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"cut_part.xlsb", "the part xl/worksheets/sheet1.bin of the workbook is damaged"},
      {"cut_strings.xlsb", "the part xl/sharedStrings.bin of the workbook is damaged"},
      {"huge_part.xlsb", "the part xl/worksheets/sheet1.bin is larger than a workbook part may be"},
  };
  for (const auto& c : cases) {
    auto source = open_workbook_source(testdata(c.file), {});
    ImportResult<SheetRows> rows = source ? open_workbook(*source) : std::unexpected(source.error());
    ASSERT_FALSE(rows) << c.file;
    EXPECT_NE(import_error_text(rows.error()).find(c.says), std::string::npos)
        << c.file << ": " << import_error_text(rows.error());
  }
}

// One shared string of 32,767 characters named by 200 short cells in each of 6,000 rows: a part of
// 5 MB whose cells would carry 39 GB of text, refused once its text passes what its bytes account for.
TEST(BinaryParts, OneLongStringNamedByEveryCellIsRefusedNotCopiedBillionsOfTimes) {
  auto strings = xlsb::read_shared_strings(record(159, u32(1) + u32(1)) +
                                           record(19, std::string(1, '\0') + ascii_wide(std::string(32767, 'x'))) +
                                           record(160, ""));
  ASSERT_TRUE(strings) << import_error_text(strings.error());
  std::string cells;
  for (int c = 0; c < 200; ++c) cells += short_cell(18, u32(0));
  std::string sheet;
  for (std::uint32_t r = 0; r < 6000; ++r) sheet += row(r) + cells;
  const std::vector<ooxml::DateFormat> formats;
  std::uint64_t rows = 0;
  auto read = read_sheet_rows(
      [&](SheetRowsOut& out) {
        return xlsb::read_sheet_records(biff12::pull_of_bytes(sheet), sheet.size(), {*strings, formats, false}, "S",
                                        out);
      },
      [&](SheetRow&) { return ++rows, true; });
  ASSERT_FALSE(read);
  EXPECT_EQ(import_error_text(read.error()),
            "sheet S holds more text than Velkora reads: its cells repeat long texts far beyond the size "
            "of the file; shorten those texts or split the sheet, and import it again");
  EXPECT_LE(rows * 200 * 32767, sheet_text_floor);
}

}  // namespace xlsb_records_test
}  // namespace velk::import
