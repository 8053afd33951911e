// Older workbooks' streams as some writers leave them, made here byte by byte: what each should read
// was worked out from the record layouts, not from this reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/mail/compound/compound_testing.hpp"
#include "import/sheet/workbook_source.hpp"
#include "import/sheet/xls_parts.hpp"

namespace velk::import {
namespace xls_quirks_test {

std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  return out;
}
std::string record(std::uint16_t type, const std::string& body) { return le(type, 2) + le(body.size(), 2) + body; }
std::string bof(std::uint16_t kind) { return record(0x0809, le(0x0600, 2) + le(kind, 2) + std::string(12, '\0')); }
const std::string eof = record(0x000A, "");
std::string label_sst(std::uint16_t row, std::uint16_t column, std::uint32_t index) {
  return record(0x00FD, le(row, 2) + le(column, 2) + le(0, 2) + le(index, 4));
}
std::string number(std::uint16_t row, std::uint16_t column, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return record(0x0203, le(row, 2) + le(column, 2) + le(0, 2) + le(bits, 8));
}
// A BIFF8 string of 8-bit characters with its 16-bit count and flags byte.
std::string narrow(const std::string& text) { return le(text.size(), 2) + le(0, 1) + text; }

// A workbook of one worksheet, "S", whose globals carry `strings` (the SST and whatever follows it)
// and whose substream holds `cells`; `head` is the globals' BOF and `name` the sheet's name as its
// BOUNDSHEET holds it (the later form's count, flags and characters by default).
std::string workbook(const std::string& strings, const std::string& cells, const std::string& head = bof(0x0005),
                     const std::string& name = le(1, 1) + le(0, 1) + "S") {
  const auto globals = [&](std::uint32_t at) {
    return head + record(0x0085, le(at, 4) + le(0, 1) + le(0, 1) + name) + strings + eof;
  };
  const std::string probe = globals(0);
  return globals(static_cast<std::uint32_t>(probe.size())) + bof(0x0010) + cells + eof;
}

// Each cell that holds something, as its row and column from 1 and its text or number.
using Seen = std::tuple<std::uint32_t, std::uint32_t, std::string>;
ImportResult<std::vector<Seen>> read(const std::string& stream, const std::string& sheet = "S") {
  auto globals = xls::read_globals(stream);
  if (!globals) return std::unexpected(globals.error());
  if (globals->sheets.size() != 1 || globals->sheets.front().name != sheet)
    return std::unexpected(plain_error("not the one sheet " + sheet));
  auto area = xls::read_sheet_cells(stream, *globals, globals->sheets.front());
  if (!area) return std::unexpected(area.error());
  std::vector<Seen> seen;
  for (std::size_t r = 0; r < area->rows.size(); ++r) {
    for (std::size_t c = 0; c < area->rows[r].size(); ++c) {
      const RawCell& cell = area->rows[r][c];
      std::string what;
      if (const auto* text = std::get_if<raw_cell::Text>(&cell)) what = "T " + text->value;
      if (const auto* value = std::get_if<raw_cell::Float>(&cell)) what = "F " + std::to_string(value->value);
      if (const auto* whole = std::get_if<raw_cell::Integer>(&cell)) what = "I " + std::to_string(whole->value);
      if (const auto* truth = std::get_if<raw_cell::Boolean>(&cell)) what = truth->value ? "B 1" : "B 0";
      if (const auto* serial = std::get_if<raw_cell::Serial>(&cell)) what = "D " + std::to_string(serial->days);
      if (const auto* error = std::get_if<raw_cell::Error>(&cell)) what = "E " + error->value;
      if (!what.empty())
        seen.emplace_back(area->first_row + static_cast<std::uint32_t>(r), area->columns[c], std::move(what));
    }
  }
  return seen;
}

// An empty CONTINUE holds no bytes, not even the flags byte a string carried on into a CONTINUE
// starts with: the string goes on in the next CONTINUE that holds any, whose first byte says again
// whether its characters are one byte or two. One after the shared strings that carries nothing
// changes nothing. A string whose characters run past the last of them is still damaged.
TEST(XlsQuirks, AnEmptyContinueAfterTheSharedStringsCarriesNothing) {
  const std::string counts = le(2, 4) + le(2, 4);  // uses, then strings
  const std::string alpha = narrow("Alpha");
  const std::string cells = label_sst(0, 0, 0) + label_sst(0, 1, 1);
  const std::vector<Seen> both{{1, 1, "T Alpha"}, {1, 2, "T Beta"}};
  const std::string empty_continue = record(0x003C, "");
  const std::string cases[] = {
      // "Beta" cut after "Be", an empty CONTINUE, then the rest in one-byte characters.
      record(0x00FC, counts + alpha + le(4, 2) + le(0, 1) + "Be") + empty_continue + record(0x003C, le(0, 1) + "ta"),
      // The same, its rest in two-byte characters, after two empty CONTINUEs.
      record(0x00FC, counts + alpha + le(4, 2) + le(0, 1) + "Be") + empty_continue + empty_continue +
          record(0x003C, le(1, 1) + std::string("t\0a\0", 4)),
      // The strings whole in their record, and an empty CONTINUE after them.
      record(0x00FC, counts + alpha + narrow("Beta")) + empty_continue,
      // The second string starting in a CONTINUE after an empty one: a string's start has its own flags.
      record(0x00FC, counts + alpha) + empty_continue + record(0x003C, narrow("Beta")),
  };
  for (const auto& strings : cases) {
    auto seen = read(workbook(strings, cells));
    ASSERT_TRUE(seen) << import_error_text(seen.error());
    EXPECT_EQ(*seen, both);
  }
  auto cut = read(workbook(record(0x00FC, counts + alpha + le(4, 2) + le(0, 1) + "Be") + empty_continue, cells));
  ASSERT_FALSE(cut);
  EXPECT_EQ(import_error_text(cut.error()),
            "the workbook's shared strings are damaged: open it in the program that made it, save it again, and "
            "import that copy");
}

// A CONTINUE that holds no whole character of the string it carries on (its flags byte alone, or
// that and one byte of a two-byte character) passes the string on to the next CONTINUE, whose own
// flags byte says again how wide its characters are; the byte short of a character is no part of
// the text, as no writer splits a character between records. Only a string whose characters run
// past the last CONTINUE is damaged.
TEST(XlsQuirks, AContinueHoldingNoWholeCharacterPassesTheStringOn) {
  const std::string counts = le(2, 4) + le(2, 4);  // uses, then strings
  const std::string alpha = narrow("Alpha");
  // "Beta" cut after "Be", in one-byte characters.
  const std::string cut = record(0x00FC, counts + alpha + le(4, 2) + le(0, 1) + "Be");
  const std::string rest = record(0x003C, le(0, 1) + "ta"),
                    wide_rest = record(0x003C, le(1, 1) + std::string("t\0a\0", 4));
  const std::string cells = label_sst(0, 0, 0) + label_sst(0, 1, 1);
  const struct {
    const char* what;
    std::string strings;
  } cases[] = {
      {"the flags byte alone", cut + record(0x003C, le(0, 1)) + rest},
      {"the flags byte alone, saying two-byte characters", cut + record(0x003C, le(1, 1)) + rest},
      {"two of them, then two-byte characters", cut + record(0x003C, le(0, 1)) + record(0x003C, le(1, 1)) + wide_rest},
      {"the flags byte and a stray byte", cut + record(0x003C, le(1, 1) + "x") + rest},
      {"a stray byte after whole two-byte characters",
       record(0x00FC, counts + alpha + le(4, 2) + le(1, 1) + std::string("B\0e\0", 4) + "x") + rest},
  };
  for (const auto& c : cases) {
    auto seen = read(workbook(c.strings, cells));
    EXPECT_TRUE(seen) << c.what << ": " << import_error_text(seen.error());
    if (seen) EXPECT_EQ(*seen, (std::vector<Seen>{{1, 1, "T Alpha"}, {1, 2, "T Beta"}})) << c.what;
  }
  for (const std::string& damaged : {cut + record(0x003C, le(0, 1)), cut + record(0x003C, le(1, 1) + "x")}) {
    auto seen = read(workbook(damaged, cells));
    ASSERT_FALSE(seen);
    EXPECT_EQ(import_error_text(seen.error()),
              "the workbook's shared strings are damaged: open it in the program that made it, save it again, and "
              "import that copy");
  }
}

// A LABEL's text is its count, flags byte and characters. Some writers leave out the flags byte
// of an empty text, ending the record at 8 bytes, and some end the record with bytes past the
// text; both read the text the count gives (an empty one as the empty text its flags byte would
// give), and a count of characters past the record is damage.
TEST(XlsQuirks, ALabelIsTheTextItsCountGives) {
  const auto label = [](std::uint16_t column, const std::string& text_part) {
    return record(0x0204, le(0, 2) + le(column, 2) + le(0, 2) + text_part);
  };
  const std::string two = number(0, 1, 2);
  const std::vector<Seen> empty_then_two{{1, 1, "T "}, {1, 2, "F " + std::to_string(2.0)}};
  const struct {
    const char* what;
    std::string cells;
    std::vector<Seen> seen;
  } cases[] = {
      {"an empty text with no flags byte", label(0, le(0, 2)) + two, empty_then_two},
      {"an empty text with its flags byte", label(0, le(0, 2) + le(0, 1)) + two, empty_then_two},
      {"two bytes past the text",
       label(0, narrow("Name") + std::string("\x01\x02", 2)) + two,
       {{1, 1, "T Name"}, {1, 2, "F " + std::to_string(2.0)}}},
      {"two bytes past two-byte characters",
       label(0, le(2, 2) + le(1, 1) + std::string("N\0o\0\0\0", 6)) + two,
       {{1, 1, "T No"}, {1, 2, "F " + std::to_string(2.0)}}},
  };
  for (const auto& c : cases) {
    auto seen = read(workbook("", c.cells));
    EXPECT_TRUE(seen) << c.what << ": " << import_error_text(seen.error());
    if (seen) EXPECT_EQ(*seen, c.seen) << c.what;
  }
  auto short_text = read(workbook("", label(0, le(5, 2) + le(0, 1) + "Nam")));
  ASSERT_FALSE(short_text);
  EXPECT_EQ(import_error_text(short_text.error()),
            "a cell of sheet S is damaged: open it in the program that made it, save it again, and import that copy");
}

// A compound file whose workbook stream's entry gives a size its chain of sectors does not reach:
// the stream is the bytes the chain holds, and the workbook in them is read whole. A chain cut
// inside the sheet's records still leaves the sheet damaged.
TEST(XlsQuirks, AWorkbookStreamShorterThanItsEntrySaysIsReadFromItsChain) {
  const std::string strings = record(0x00FC, le(1, 4) + le(1, 4) + narrow("Name"));
  const std::string stream = workbook(strings, label_sst(0, 0, 0) + number(1, 0, 2.5));
  const auto file = [](const std::string& name, const std::string& bytes, std::uint32_t claimed) {
    core::testing::CompoundNode node = core::testing::compound_stream("Workbook", bytes);
    node.claimed_size = claimed;
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary) << core::testing::compound_file_bytes({node});
    return path;
  };
  // Streams under 4,096 bytes are kept in sectors of 512 up to that size, which the chain holds.
  for (const std::uint32_t claimed : {4096u, 4097u, 5000u, 8192u}) {
    auto source = open_workbook_source(file("short_chain.xls", stream, claimed), {});
    ImportResult<SourcePreview> preview = source ? preview_workbook(*source, 5) : std::unexpected(source.error());
    EXPECT_TRUE(preview) << claimed << ": " << import_error_text(preview.error());
    if (preview) EXPECT_EQ(preview->rows, 1u) << claimed;
  }
  // The chain's ten sectors end inside a LABEL of 6,000 characters whose record runs on past them.
  const std::string whole =
      workbook(strings, record(0x0204, le(0, 2) + le(0, 2) + le(0, 2) + narrow(std::string(6000, 'x'))));
  ASSERT_GT(whole.size(), 5120u);
  const std::string cut = whole.substr(0, 5120);
  auto source = open_workbook_source(file("cut_chain.xls", cut, static_cast<std::uint32_t>(whole.size())), {});
  ImportResult<SourcePreview> preview = source ? preview_workbook(*source, 5) : std::unexpected(source.error());
  ASSERT_FALSE(preview);
  EXPECT_EQ(import_error_text(preview.error()),
            "sheet S is damaged: open it in the program that made it, save it again, and import that copy");
}

// Excel 2, 3 and 4 saved a worksheet as its records alone: its number formats (numbered in the
// order they come, Excel 4's after two unused bytes), cell formats (Excel 3's and 4's naming a
// number format in their second byte) and code page come before its cells. An Excel 2 cell carries
// three bytes of attributes where later ones name a cell format, the second naming its number
// format in its low six bits, and its texts have an 8-bit count. Each form's cells are read as
// the record layouts give them: the same values from each.
TEST(XlsQuirks, AnExcel2To4WorksheetIsReadInItsOwnForm) {
  const auto f64 = [](double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return le(bits, 8);
  };
  // A formula's result: a number, or a text in the STRING record after it (0xFFFF on top).
  const std::string text_result = le(0, 6) + le(0xFFFF, 2);
  const std::string formats[] = {"General", "0.00", "m/d/yy"};
  struct Form {
    int version;
    std::string stream;
  };
  std::vector<Form> forms;
  {
    const auto cell = [](std::uint16_t type, int row, int column, int format, const std::string& body) {
      return record(type, le(row, 2) + le(column, 2) + le(0, 1) + le(format, 1) + le(0, 1) + body);
    };
    std::string stream = record(0x0009, le(2, 2) + le(0x0010, 2));
    for (const std::string& code : formats) stream += record(0x001E, le(code.size(), 1) + code);
    stream += cell(0x0004, 0, 0, 0, le(4, 1) + "Caf\xE9") + cell(0x0002, 0, 1, 0, le(7, 2)) +
              cell(0x0005, 0, 2, 0, le(1, 1) + le(0, 1)) + cell(0x0003, 1, 0, 1, f64(2.5)) +
              cell(0x0003, 1, 1, 2, f64(45000)) + cell(0x0005, 1, 2, 0, le(0x07, 1) + le(1, 1)) +
              cell(0x0006, 2, 0, 0, f64(3) + le(0, 1) + le(1, 1) + le(0x1E, 1)) +
              cell(0x0006, 2, 1, 0, text_result + le(0, 1) + le(0, 1)) + record(0x0007, le(2, 1) + "ok") + eof;
    forms.push_back({2, stream});
  }
  for (const int version : {3, 4}) {
    const auto cell = [](std::uint16_t type, int row, int column, int xf, const std::string& body) {
      return record(type, le(row, 2) + le(column, 2) + le(xf, 2) + body);
    };
    std::string stream = record(version == 3 ? 0x0209 : 0x0409, le(0, 2) + le(0x0010, 2) + le(0, 2));
    for (const std::string& code : formats)
      stream += version == 3 ? record(0x001E, le(code.size(), 1) + code)
                             : record(0x041E, le(0, 2) + le(code.size(), 1) + code);
    // Cell formats 0, 1 and 2 name number formats 0, 1 and 2; Excel 3's are 12 bytes, 4's 16.
    for (int format = 0; format < 3; ++format)
      stream +=
          record(version == 3 ? 0x0243 : 0x0443, le(0, 1) + le(format, 1) + std::string(version == 3 ? 10 : 14, '\0'));
    const std::uint16_t formula = version == 3 ? 0x0206 : 0x0406;
    stream += cell(0x0204, 0, 0, 0, le(4, 2) + "Caf\xE9") + cell(0x027E, 0, 1, 0, le(7 << 2 | 2, 4)) +
              cell(0x0205, 0, 2, 0, le(1, 1) + le(0, 1)) + cell(0x0203, 1, 0, 1, f64(2.5)) +
              cell(0x0203, 1, 1, 2, f64(45000)) + cell(0x0205, 1, 2, 0, le(0x07, 1) + le(1, 1)) +
              cell(formula, 2, 0, 0, f64(3) + le(0, 2) + le(1, 2) + le(0x1E, 1)) +
              cell(formula, 2, 1, 0, text_result + le(0, 2) + le(0, 2)) + record(0x0207, le(2, 2) + "ok") + eof;
    forms.push_back({version, stream});
  }
  const auto f = [](double v) { return "F " + std::to_string(v); };
  const std::vector<Seen> expected{
      {1, 1, "T Caf\u00e9"}, {1, 2, f(7)}, {1, 3, "B 1"}, {2, 1, f(2.5)}, {2, 2, "D " + std::to_string(45000.0)},
      {2, 3, "E #DIV/0!"},   {3, 1, f(3)}, {3, 2, "T ok"}};
  for (const auto& form : forms) {
    auto seen = read(form.stream, "Sheet1");
    EXPECT_TRUE(seen) << form.version << ": " << import_error_text(seen.error());
    if (seen) EXPECT_EQ(*seen, expected) << form.version;
  }
  // The code page its CODEPAGE record names: 0xC4 0xE0 in 1251.
  std::string cyrillic = record(0x0409, le(0, 2) + le(0x0010, 2) + le(0, 2)) + record(0x0042, le(1251, 2)) +
                         record(0x0204, le(0, 2) + le(0, 2) + le(0, 2) + le(2, 2) + "\xC4\xE0") + eof;
  auto seen = read(cyrillic, "Sheet1");
  ASSERT_TRUE(seen) << import_error_text(seen.error());
  EXPECT_EQ(*seen, (std::vector<Seen>{{1, 1, "T \u0414\u0430"}}));
}

// Such a worksheet, and a later workbook's stream, as a file of its records alone with no
// compound file around them, are read as the stream of one; what holds no worksheet is refused in
// words that say what it is.
TEST(XlsQuirks, AWorkbooksRecordsAloneAreReadAsItsStream) {
  const auto file = [](const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const auto early = [](std::uint16_t bof, std::uint16_t kind) {
    return record(bof, le(0, 2) + le(kind, 2) + (bof == 0x0009 ? "" : le(0, 2))) +
           record(bof == 0x0009 ? 0x0004 : 0x0204,
                  le(0, 2) + le(0, 2) + (bof == 0x0009 ? le(0, 3) + le(4, 1) : le(0, 2) + le(4, 2)) + "Name") +
           record(bof == 0x0009 ? 0x0003 : 0x0203,
                  le(1, 2) + le(0, 2) + le(0, bof == 0x0009 ? 3 : 2) + le(0x4004000000000000, 8)) +
           eof;
  };
  const std::string later =
      workbook(record(0x00FC, le(1, 4) + le(1, 4) + narrow("Name")), label_sst(0, 0, 0) + number(1, 0, 2.5));
  const struct {
    const char* name;
    std::string bytes;
    const char* sheet;
  } read_cases[] = {
      {"excel2.xls", early(0x0009, 0x0010), "Sheet1"},
      {"excel3.xls", early(0x0209, 0x0010), "Sheet1"},
      {"excel4_sheet.xls", early(0x0409, 0x0010), "Sheet1"},
      {"bare_stream.xls", later, "S"},
  };
  for (const auto& c : read_cases) {
    auto source = open_workbook_source(file(c.name, c.bytes), {});
    ImportResult<SourcePreview> preview = source ? preview_workbook(*source, 5) : std::unexpected(source.error());
    EXPECT_TRUE(preview) << c.name << ": " << import_error_text(preview.error());
    if (!preview) continue;
    EXPECT_EQ(preview->parts, std::vector<std::string>{c.sheet}) << c.name;
    EXPECT_EQ(preview->rows, 1u) << c.name;
  }
  const struct {
    const char* name;
    std::string bytes;
    std::string says;
  } refused[] = {
      {"excel4_book.xls", early(0x0409, 0x0100),
       "the workbook is an Excel 4 workbook of several sheets, whose sheets Velkora does not read: open it in a "
       "spreadsheet program, save it as an Excel workbook (.xlsx), and import that copy"},
      {"excel3_chart.xls", early(0x0209, 0x0020), "the file is an Excel 3 chart or macro sheet, which holds no rows"},
      {"excel2_password.xls", record(0x0009, le(2, 2) + le(0x0010, 2)) + record(0x002F, le(0, 4)) + eof,
       "the workbook is protected by a password"},
  };
  for (const auto& c : refused) {
    auto source = open_workbook_source(file(c.name, c.bytes), {});
    ImportResult<SourcePreview> preview = source ? preview_workbook(*source, 5) : std::unexpected(source.error());
    ASSERT_FALSE(preview) << c.name;
    EXPECT_EQ(import_error_text(preview.error()), c.says) << c.name;
  }
}

// DIMENSIONS says which rows and columns a sheet uses, a hint its writer may get wrong: a cell past
// it is read at the place its own record gives, and the used area is the cells'.
TEST(XlsQuirks, ACellPastTheSheetsDimensionsIsReadWhereItsRecordPlacesIt) {
  const std::string strings = record(0x00FC, le(1, 4) + le(1, 4) + narrow("Name"));
  // Rows 0 up to 1 and columns 0 up to 1, each last one counted past its end.
  const std::string dimensions = record(0x0200, le(0, 4) + le(1, 4) + le(0, 2) + le(1, 2) + le(0, 2));
  auto seen = read(workbook(strings, dimensions + label_sst(0, 0, 0) + number(5, 3, 7.5) + number(2, 200, 2)));
  ASSERT_TRUE(seen) << import_error_text(seen.error());
  EXPECT_EQ(*seen, (std::vector<Seen>{
                       {1, 1, "T Name"}, {3, 201, "F " + std::to_string(2.0)}, {6, 4, "F " + std::to_string(7.5)}}));
}

// The BOF's version field names the form, 0x0500 Excel 5 and 95 and 0x0600 Excel 97 on; a writer
// that puts another number there still writes the record at its form's length, 8 bytes for the
// earlier and 16 for the later, and the texts (a sheet's name, a cell's label) are read in the form
// the length says: the later one's strings carry a flags byte, the earlier one's code-page bytes.
TEST(XlsQuirks, ABofOfAnOddVersionIsReadInTheFormItsLengthSays) {
  const auto globals_bof = [](std::uint16_t version, std::size_t length) {
    return record(0x0809, le(version, 2) + le(0x0005, 2) + std::string(length - 4, '\0'));
  };
  const auto label = [](bool later, const std::string& text) {
    return record(0x0204, le(0, 2) + le(0, 2) + le(0, 2) + (later ? narrow(text) : le(text.size(), 2) + text));
  };
  const std::string later_name = le(1, 1) + le(0, 1) + "S", earlier_name = le(1, 1) + "S";
  const struct {
    std::uint16_t version;
    std::size_t length;
    bool later;
  } cases[] = {
      {0x0600, 16, true},
      {0x0500, 8, false},  // as the forms are written
      {0x0000, 16, true},
      {0x0000, 8, false},
      {0x0700, 16, true},
      {0x0200, 8, false},
      // The version field names the form outright, whatever the length.
      {0x0600, 8, true},
      {0x0500, 16, false},
  };
  for (const auto& c : cases) {
    const std::string stream =
        workbook("", label(c.later, "Name"), globals_bof(c.version, c.length), c.later ? later_name : earlier_name);
    auto seen = read(stream);
    ASSERT_TRUE(seen) << c.version << " " << c.length << ": " << import_error_text(seen.error());
    EXPECT_EQ(*seen, (std::vector<Seen>{{1, 1, "T Name"}})) << c.version << " " << c.length;
  }
}

// A later workbook whose sheet begins with the BOF record of an older form (Excel 2's 0x0009,
// 3's 0x0209, 4's 0x0409; their first four bytes are the version and the kind too): the sheet is
// the workbook's, its records read in the workbook's form, as xlrd reads such a file. A chart's
// BOF and EOF inside it still nest.
TEST(XlsQuirks, ASheetThatBeginsWithAnOlderBofIsReadInTheWorkbooksForm) {
  const std::string strings = record(0x00FC, le(1, 4) + le(1, 4) + narrow("Name"));
  const std::string cells = label_sst(0, 0, 0) + number(1, 1, 2.5);
  const std::string sheet_bof = bof(0x0010);
  for (const std::uint16_t old : {0x0009, 0x0209, 0x0409}) {
    for (const bool chart : {false, true}) {
      const std::string inside = chart ? record(old, le(0, 2) + le(0x0020, 2) + le(0, 2)) + number(9, 9, 1) + eof : "";
      std::string stream = workbook(strings, cells + inside);
      const std::size_t at = stream.rfind(sheet_bof);
      ASSERT_NE(at, std::string::npos);
      stream.replace(at, sheet_bof.size(), record(old, le(0, 2) + le(0x0010, 2) + le(0, 2)));
      auto seen = read(stream);
      ASSERT_TRUE(seen) << old << ": " << import_error_text(seen.error());
      EXPECT_EQ(*seen, (std::vector<Seen>{{1, 1, "T Name"}, {2, 2, "F " + std::to_string(2.5)}})) << old;
    }
  }
}

// A later workbook's sheet has 256 columns. A cell record past them (a writer's own, wider sheet)
// names a column no spreadsheet program shows: LibreOffice leaves such a cell out with a warning
// that the sheet's columns were exceeded, xlrd stops at it. The cells within are read, those past
// passed over and counted, a MULRK's values each in its own column.
TEST(XlsQuirks, CellsPastThe256thColumnArePassedOverAndCounted) {
  // A MULRK on row 4 from column 255 (counting from 1): four whole numbers 1 to 4, each an RK
  // value of the number shifted by two with the whole-number flag.
  std::string mulrk = le(3, 2) + le(254, 2);
  for (std::uint32_t i = 1; i <= 4; ++i) mulrk += le(0, 2) + le(i << 2 | 2, 4);
  mulrk += le(257, 2);
  const std::string stream = workbook("", number(0, 0, 1) + number(0, 255, 2) + number(0, 256, 3) + number(1, 300, 4) +
                                              number(2, 0xFFFF, 5) + record(0x00BD, mulrk) + number(4, 1, 6));
  auto globals = xls::read_globals(stream);
  ASSERT_TRUE(globals) << import_error_text(globals.error());
  auto area = xls::read_sheet_cells(stream, *globals, globals->sheets.front());
  ASSERT_TRUE(area) << import_error_text(area.error());
  EXPECT_EQ(area->passed_over, 5u) << "columns 257, 301 and 65536, and the MULRK's last two";
  auto seen = read(stream);
  ASSERT_TRUE(seen) << import_error_text(seen.error());
  const auto f = [](double v) { return "F " + std::to_string(v); };
  EXPECT_EQ(*seen, (std::vector<Seen>{{1, 1, f(1)}, {1, 256, f(2)}, {4, 255, f(1)}, {4, 256, f(2)}, {5, 2, f(6)}}));
}

// The same from a file: the preview says how many cells were left out; a sheet whose only cells lie
// past the columns is refused in words rather than found empty.
TEST(XlsQuirks, ThePreviewSaysHowManyCellsPastThe256thColumnWereLeftOut) {
  const std::string names = label_sst(0, 0, 0) + label_sst(0, 1, 1);
  const std::string strings = record(0x00FC, le(2, 4) + le(2, 4) + narrow("Name") + narrow("Town"));
  const auto file = [](const std::string& name, const std::string& stream) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary)
        << core::testing::compound_file_bytes({core::testing::compound_stream("Workbook", stream)});
    return path;
  };
  const std::string rows = names + label_sst(1, 0, 0) + number(1, 300, 1) + number(2, 256, 2) + number(3, 999, 3);
  auto source = open_workbook_source(file("wide.xls", workbook(strings, rows)), {});
  ASSERT_TRUE(source) << import_error_text(source.error());
  auto preview = preview_workbook(*source, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  EXPECT_EQ(preview->warnings,
            (std::vector<std::string>{"3 cells lie past the 256th column, the last an Excel 97-2003 workbook has, and "
                                      "are left out, as spreadsheet programs leave them out. To import them, ask for "
                                      "the file as .xlsx from the program that made it."}));
  auto only = open_workbook_source(file("only_wide.xls", workbook("", number(0, 256, 1))), {});
  ImportResult<SourcePreview> none = only ? preview_workbook(*only, 5) : std::unexpected(only.error());
  ASSERT_FALSE(none);
  EXPECT_EQ(import_error_text(none.error()),
            "sheet S holds cells only past the 256th column, the last an Excel 97-2003 workbook has, which spreadsheet "
            "programs leave out: ask for the file as .xlsx from the program that made it");
}

}  // namespace xls_quirks_test
}  // namespace velk::import
