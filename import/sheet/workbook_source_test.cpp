// Workbooks read in place: the shared fixtures and small workbooks written by openpyxl, odfpy and
// zipfile (testdata/make_workbooks.py), against the values those independent readers give.
#include "import/sheet/workbook_source.hpp"

#include <gtest/gtest.h>

#include <zip.h>

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "import/sheet/biff12_records.hpp"
#include "import/sheet/ooxml_parts.hpp"
#include "import/sheet/shown_cell_testing.hpp"
#include "import/sheet/xls_decrypt.hpp"
#include "import/sheet/xls_parts.hpp"
#include "import/sheet/zip_archive.hpp"

namespace velk::import {
namespace workbook_source_test {

namespace ft = core::value::field_type;
using Kind = SheetCell::Kind;

std::filesystem::path source_dir() {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  return source ? source : ".";
}
std::filesystem::path shared(const std::string& name) {
  return source_dir() / ".." / "shared" / "fixtures" / "sheets" / name;
}
std::filesystem::path testdata(const std::string& name) {
  return source_dir() / "import" / "sheet" / "testdata" / name;
}

WorkbookSource open(const std::filesystem::path& path, ReadOptions options = {}) {
  auto source = open_workbook_source(path, options);
  EXPECT_TRUE(source) << import_error_text(source.error());
  return source ? *source : WorkbookSource{};
}

using testing::shown;

// The sheet open_workbook chose, and its rows.
ImportResult<SheetRows> opened_sheet(const WorkbookSource& source) { return open_workbook(source); }

std::vector<std::vector<std::string>> shown_rows(const SheetRows& rows) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : rows.rows) {
    out.emplace_back();
    for (const auto& c : row) out.back().push_back(shown(c));
  }
  return out;
}

TEST(SharedWorkbooks, ListWorksheetsWithTheirHiddenFlags) {
  struct Case {
    std::string file;
    std::vector<std::pair<std::string, bool>> sheets;
  };
  const std::vector<Case> cases = {
      // openpyxl lists Chart as a chart sheet, which is no source of rows.
      {"any_sheets.xlsx", {{"Visible", false}, {"Hidden", true}, {"VeryHidden", true}}},
      // The same workbook saved as xlsb: as openpyxl and odfpy list its xlsx and ods.
      {"any_sheets.xlsb", {{"Visible", false}, {"Hidden", true}, {"VeryHidden", true}}},
      // odfpy lists four tables, the two hidden ones styled display="false".
      {"any_sheets.ods", {{"Visible", false}, {"Hidden", true}, {"VeryHidden", true}, {"Chart", false}}},
      // xlrd lists three worksheets with visibility 0, 1 and 2; the chart sheet is no worksheet.
      {"any_sheets.xls", {{"Visible", false}, {"Hidden", true}, {"VeryHidden", true}}},
  };
  for (const auto& c : cases) {
    const WorkbookSource book = open(shared(c.file));
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& s : book.sheets) got.emplace_back(s.name, s.hidden);
    EXPECT_EQ(got, c.sheets) << c.file;
  }
}

TEST(SharedWorkbooks, ReadTheValuesIndependentReadersRead) {
  struct Case {
    std::string file;
    std::vector<std::string> names;
    std::vector<std::uint64_t> numbers;
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<std::vector<std::string>> visible = {
      {"I 1", "I 2"},
      {"I 3", "I 4"},
      {"I 5", "I 6"},
      {"T This workbook contains 4 sheets: Visible, Hidden, VeryHidden and Chart", "-"}};
  // openpyxl: 2021-01-01, 2021-01-02 and a duration of 10 days 54,610 seconds beside 15, 16, 17.
  const std::vector<std::vector<std::string>> dates = {
      {"D 2021-01-01", "I 15"}, {"D 2021-01-02", "I 16"}, {"T 255:10:10", "I 17"}};
  const std::vector<Case> cases = {
      {"any_sheets.xlsx", {"Column 1", "Column 2"}, {1, 2, 3, 5}, visible},
      {"any_sheets.ods", {"Column 1", "Column 2"}, {1, 2, 3, 5}, visible},
      {"any_sheets.xls", {"Column 1", "Column 2"}, {1, 2, 3, 5}, visible},
      // The xlsb files are the same workbooks as the xlsx ones, which openpyxl read.
      {"any_sheets.xlsb", {"Column 1", "Column 2"}, {1, 2, 3, 5}, visible},
      {"date.xlsx", {"Column 1", "Column 2"}, {1, 2, 3}, dates},
      {"date.xlsb", {"Column 1", "Column 2"}, {1, 2, 3}, dates},
      {"date_1904.xlsx", {"Column 1", "Column 2"}, {1, 2, 3}, dates},
      // odfpy: 2021-01-01, 2021-01-01T10:10:10, PT10H10M10S and PT10H10M10.123456S beside 15 to 18.
      {"date.ods",
       {"Column 1", "Column 2"},
       {1, 2, 3, 4},
       {{"D 2021-01-01", "I 15"}, {"D 2021-01-01 10:10:10", "I 16"}, {"H 10:10:10", "I 17"}, {"H 10:10:10", "I 18"}}},
  };
  for (const auto& c : cases) {
    auto rows = opened_sheet(open(shared(c.file)));
    ASSERT_TRUE(rows) << c.file << ": " << import_error_text(rows.error());
    EXPECT_FALSE(rows->header_taken) << c.file;
    EXPECT_EQ(rows->names, c.names) << c.file;
    EXPECT_EQ(rows->row_numbers, c.numbers) << c.file;
    EXPECT_EQ(shown_rows(*rows), c.rows) << c.file;
  }
}

TEST(SharedWorkbooks, ASourceScansItsSheetOnceForItsOwnChoice) {
  // The sheet scanned for one choice of header row is not what a copy choosing another gets.
  const WorkbookSource book = open(shared("date.xlsx"));
  auto first = scan_workbook(book);
  ASSERT_TRUE(first) << import_error_text(first.error());
  EXPECT_EQ((*first)->rows, 3u);
  EXPECT_FALSE((*first)->header_row);
  WorkbookSource with_header = book;
  with_header.has_header = true;
  auto taken = scan_workbook(with_header);
  ASSERT_TRUE(taken) << import_error_text(taken.error());
  EXPECT_TRUE((*taken)->header_taken);
  EXPECT_EQ((*taken)->header_row, 1u);
  EXPECT_EQ((*taken)->rows, 2u);
  auto rows = open_workbook(with_header);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->row_numbers, (std::vector<std::uint64_t>{2, 3}));
  auto again = scan_workbook(book);
  ASSERT_TRUE(again) << import_error_text(again.error());
  EXPECT_EQ(again->get(), first->get());  // the very scan, not a second one
}

TEST(SharedWorkbooks, XlsDatesAsXlrdReadsThem) {
  // xlrd: 44197 and 44198 in the 1900 system beside 15 and 16, then 10.632060185 days formatted
  // [hh]:mm:ss beside 17: the days of an elapsed time count in its hours, as the xlsb copy gives.
  auto rows = opened_sheet(open(shared("date.xls")));
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  const auto cells = shown_rows(*rows);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"D 2021-01-01", "I 15"}));
  EXPECT_EQ(cells[1], (std::vector<std::string>{"D 2021-01-02", "I 16"}));
  EXPECT_EQ(cells[2], (std::vector<std::string>{"T 255:10:10", "I 17"}));
}

TEST(WrittenWorkbooks, EachKindOfCellComesInAlikeFromXlsXlsxAndOds) {
  // The same sheet written by xlwt (formula results put in its records, checked by xlrd), openpyxl
  // and odfpy (testdata/make_xls.py); the xlsx and ods hold the formulas' results as plain values.
  // 700 times a nine-character piece that ends in a space, which trimming takes off the last.
  std::string long_text;
  for (int i = 0; i < 700; ++i) long_text += "Zo\u00eb \u2013 \u6771\u4eac ";
  long_text.pop_back();
  struct Case {
    std::string kind;
    std::string value;
    std::optional<std::string> ods;  // where OpenDocument holds the value otherwise
  };
  const std::vector<Case> cases = {
      {"text", "T plain words", {}},
      {"number", "F 3.25", {}},
      {"whole", "I 42", {}},
      {"big", "B 9007199254740992", {}},
      {"yes", "Y", {}},
      {"no", "N", {}},
      {"date", "D 2024-01-15", {}},
      {"date and time", "D 2024-02-29 13:45:30", {}},
      {"time", "H 06:30:00", {}},
      // OpenDocument writes an elapsed time as a duration text, read as the same elapsed time.
      {"elapsed", "T 255:10:10", {}},
      {"error", "E #N/A", "-"},
      {"text formula", "T from a formula", {}},
      {"yes formula", "Y", {}},
      {"number formula", "F 7.5", {}},
      {"wide text", "T Zo\u00eb \u2013 \u6771\u4eac", {}},
      {"long text", "T " + long_text, {}},
  };
  for (const std::string file : {"kinds.xls", "kinds.xlsx", "kinds.ods"}) {
    auto rows = opened_sheet(open(testdata(file)));
    ASSERT_TRUE(rows) << file << ": " << import_error_text(rows.error());
    EXPECT_EQ(rows->sheet, "Kinds") << file;
    EXPECT_EQ(rows->names, (std::vector<std::string>{"Kind", "Value"})) << file;
    const auto cells = shown_rows(*rows);
    ASSERT_EQ(cells.size(), cases.size()) << file;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      EXPECT_EQ(cells[i][0], "T " + c.kind) << file;
      EXPECT_EQ(cells[i][1], file.ends_with(".ods") && c.ods ? *c.ods : c.value) << file << ": " << c.kind;
    }
  }
}

// The Excel 95 workbook below under a name ending in .ods: read by its bytes, as the same rows.
TEST(WrittenWorkbooks, AnOlderWorkbookNamedOdsIsReadByItsBytes) {
  const std::filesystem::path renamed = std::filesystem::path(::testing::TempDir()) / "Ann\u00e9e.ods";
  std::filesystem::copy_file(testdata("biff5.xls"), renamed, std::filesystem::copy_options::overwrite_existing);
  const WorkbookSource book = open(renamed);
  ASSERT_EQ(book.sheets.size(), 1u);
  auto rows = opened_sheet(book);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->names, (std::vector<std::string>{"R\u00e9sum\u00e9", "When"}));
  EXPECT_EQ(shown_rows(*rows),
            (std::vector<std::vector<std::string>>{{"T Caf\u00e9!", "D 2021-01-01"}, {"T No\u00ebl", "Y"}}));
}

TEST(WrittenWorkbooks, Excel95TextsInTheirCodePageAndThe1904Dates) {
  // Records of an Excel 5.0/95 workbook in code page 1252, as xlrd reads them back: 42,734 days in
  // the 1904 system is 2021-01-01, and a formula's text result comes from the STRING record.
  // built_in_xor_biff5.xls: the same stream under XOR obfuscation with the built-in password, which
  // Gnumeric's ssconvert reads back as the same three rows.
  for (const std::string file : {"biff5.xls", "built_in_xor_biff5.xls"}) {
    const WorkbookSource book = open(testdata(file));
    ASSERT_EQ(book.sheets.size(), 1u) << file;
    EXPECT_EQ(book.sheets[0].name, "Ann\u00e9e") << file;
    auto rows = opened_sheet(book);
    ASSERT_TRUE(rows) << file << ": " << import_error_text(rows.error());
    EXPECT_EQ(rows->names, (std::vector<std::string>{"R\u00e9sum\u00e9", "When"})) << file;
    EXPECT_EQ(shown_rows(*rows),
              (std::vector<std::vector<std::string>>{{"T Caf\u00e9!", "D 2021-01-01"}, {"T No\u00ebl", "Y"}}))
        << file;
  }
}

TEST(WrittenWorkbooks, Excel95WithoutACodePageTakesItsFontsCharacterSet) {
  // No CODEPAGE record: the first font's set is the default, which says nothing, and the next
  // ones' is 204, Cyrillic, so the texts are Windows-1251 (Python's cp1251 codec wrote them; xlrd
  // told that code page reads them back).
  const WorkbookSource book = open(testdata("cyrillic_fonts.xls"));
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].name, "Лист1");
  auto rows = opened_sheet(book);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->names, (std::vector<std::string>{"Исправление №", "Автор"}));
  EXPECT_EQ(shown_rows(*rows), (std::vector<std::vector<std::string>>{{"T Первое", "T Г.В.Гирич"}}));
}

TEST(WrittenWorkbooks, XlsCountsAreHintsNotPromises) {
  // The shared strings say 4,294,967,295 and hold two; a cell names the eighth, which is not there,
  // and a MULRK gives two fives.
  ReadOptions options;
  options.has_header = false;
  auto rows = opened_sheet(open(testdata("huge_count.xls"), options));
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  // The row of only that error is a row, its error counted like any other.
  EXPECT_EQ(rows->row_numbers, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(shown_rows(*rows),
            (std::vector<std::vector<std::string>>{{"T two", "-"}, {"E #REF!", "-"}, {"I 5", "I 5"}}));

  // The first and the last cell of a sheet, as xlrd reads them: the rows between hold nothing.
  auto far = opened_sheet(open(testdata("far_cells.xls")));
  ASSERT_TRUE(far) << import_error_text(far.error());
  EXPECT_EQ(far->row_numbers, (std::vector<std::uint64_t>{1, 65536}));
  EXPECT_EQ(far->names, (std::vector<std::string>{"Column 1", "Column 256"}));
  EXPECT_EQ(shown_rows(*far), (std::vector<std::vector<std::string>>{{"F 1.5", "-"}, {"-", "F 2.5"}}));
}

TEST(WrittenWorkbooks, AnXlsWhoseFirstSheetHoldsNothingOffersTheNext) {
  // testdata/make_xls.py: a first sheet that is empty, of blank cells only, or of empty texts in
  // shared strings and a LABEL record; xlrd reads the three rows of Places, the second sheet.
  for (const std::string file : {"second_sheet.xls", "blank_first.xls", "empty_texts.xls"}) {
    const WorkbookSource book = open(testdata(file));
    auto preview = preview_workbook(book, 5);
    ASSERT_TRUE(preview) << file << ": " << import_error_text(preview.error());
    EXPECT_EQ(preview->parts, (std::vector<std::string>{"First", "Places"})) << file;
    EXPECT_EQ(preview->part, "Places") << file;
    EXPECT_EQ(preview->rows, 2u) << file;
    auto rows = opened_sheet(book);
    ASSERT_TRUE(rows) << file << ": " << import_error_text(rows.error());
    EXPECT_EQ(rows->names, (std::vector<std::string>{"Code", "Name"})) << file;
    EXPECT_EQ(shown_rows(*rows), (std::vector<std::vector<std::string>>{{"T AMS", "T Amsterdam"}, {"T OSL", "T Oslo"}}))
        << file;
  }
}

TEST(SharedWorkbooks, AChosenSheetMustExistAndHoldRows) {
  auto hidden = opened_sheet(open(shared("any_sheets.xlsx"), {{}, {}, {}, "Hidden", {}}));
  ASSERT_FALSE(hidden);
  EXPECT_EQ(import_error_text(hidden.error()), "The sheet 'Hidden' has no rows.");
  auto unknown = opened_sheet(open(shared("any_sheets.xlsx"), {{}, {}, {}, "Chart", {}}));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(import_error_text(unknown.error()),
            "There is no sheet called 'Chart' in this workbook; its sheets are 'Visible', 'Hidden' and 'VeryHidden'.");
}

TEST(WrittenWorkbooks, XlsxHeaderBlankRowsErrorsDatesAndDurations) {
  const WorkbookSource book = open(testdata("edges.xlsx"));
  auto rows = opened_sheet(book);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->sheet, "Data");  // the first sheet is hidden
  EXPECT_TRUE(rows->header_taken);
  EXPECT_EQ(rows->names, (std::vector<std::string>{"Name", "Amount", "When", "Year", "Big", "Took"}));
  // 6 is blank; 9 holds only errors, as openpyxl reads it, and is a row like the others.
  EXPECT_EQ(rows->row_numbers, (std::vector<std::uint64_t>{4, 5, 7, 9, 10}));
  EXPECT_EQ(shown_rows(*rows), (std::vector<std::vector<std::string>>{
                                   {"T Ann", "I 3", "D 2024-01-15", "I 2019", "B 9007199254740992", "T 36:00:00"},
                                   {"T Bo", "F 3.25", "D 2024-01-16", "I 2020", "I 5", "H 06:00:00"},
                                   {"T Cy", "F 12.5", "D 2024-02-29 13:45:30", "I 2021", "I 7", "H 01:30:00"},
                                   {"E #N/A", "E #DIV/0!", "-", "-", "-", "-"},
                                   {"Y", "T 12", "-", "D 1900-01-01", "-", "-"},
                               }));

  auto preview = preview_workbook(book, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  EXPECT_EQ(preview->suggested_name, "Data");
  EXPECT_EQ(preview->rows, 5u);
  EXPECT_EQ(preview->parts, (std::vector<std::string>{"Notes", "Data"}));
  EXPECT_EQ(preview->warnings,
            (std::vector<std::string>{"2 cells hold an error such as #N/A rather than a value; they will be left "
                                      "empty. The errors are #N/A and #DIV/0!.",
                                      "1 value in 'Big' is a whole number past 9,007,199,254,740,992, which a workbook "
                                      "cannot carry exactly; it will be left empty."}));
  std::vector<std::string> words;
  std::vector<core::value::FieldType> types;
  for (const auto& f : preview->fields) {
    words.push_back(f.source_type);
    types.push_back(f.field_type);
  }
  EXPECT_EQ(words,
            (std::vector<std::string>{"text and yes/no", "whole numbers, numbers and text", "dates, some with a time",
                                      "whole numbers and dates", "numbers and whole numbers", "text and times"}));
  EXPECT_EQ(types, (std::vector<core::value::FieldType>{ft::Text{64}, ft::Text{64}, ft::Timestamp{}, ft::Text{64},
                                                        ft::Number{}, ft::Text{64}}));
  EXPECT_EQ(preview->fields[4].samples[0], "9007199254740992");
  EXPECT_EQ(preview->fields[5].samples,
            (std::vector<std::string>{"36:00:00", "06:00:00", "01:30:00", "\u2014", "\u2014"}));

  // A date alone in a timestamp column reads as midnight; the big number and a text in a number
  // column are emptied, the empty cells are not.
  auto read = read_workbook(book, {ft::Text{}, ft::Number{}, ft::Timestamp{}, ft::Integer{}, ft::Number{}, ft::Time{}});
  ASSERT_TRUE(read) << import_error_text(read.error());
  EXPECT_EQ(read->rows[0][2], core::value::Value::timestamp("2024-01-15 00:00:00"));
  EXPECT_EQ(read->rows[4][1], core::value::Value::number(12));
  EXPECT_EQ(read->emptied, (std::vector<std::uint64_t>{0, 0, 0, 1, 1, 1}));
  EXPECT_TRUE(read->emptied_cells.contains({0, 4}));
  EXPECT_EQ(read->row_numbers, rows->row_numbers);

  auto grew = read_workbook(book, {ft::Text{}, ft::Text{}});
  ASSERT_FALSE(grew);
  EXPECT_EQ(import_error_text(grew.error()),
            "The file has 6 columns now and had 2 when it was opened — open it again.");
}

TEST(WrittenWorkbooks, Xlsx1904DatesAndOdsRepeatsAndDurations) {
  auto mac = opened_sheet(open(testdata("mac.xlsx")));
  ASSERT_TRUE(mac) << import_error_text(mac.error());
  // In the 1904 system serial 0 is 1 January 1904: under a format that shows a day it is that day
  // (as LibreOffice shows it), under one of the clock alone a time of day.
  EXPECT_EQ(shown_rows(*mac), (std::vector<std::vector<std::string>>{{"D 2021-01-01", "H 06:30:00"},
                                                                     {"D 1999-12-31 06:00:00", "H 00:00:00"},
                                                                     {"D 1904-01-01", "H 23:59:59"},
                                                                     {"D 1904-01-01 12:00:00", "-"}}));
  auto mac_preview = preview_workbook(open(testdata("mac.xlsx")), 5);
  ASSERT_TRUE(mac_preview) << import_error_text(mac_preview.error());
  ASSERT_EQ(mac_preview->fields.size(), 2u);
  EXPECT_EQ(mac_preview->fields[0].field_type, core::value::FieldType{ft::Timestamp{}});
  EXPECT_EQ(mac_preview->fields[1].field_type, core::value::FieldType{ft::Time{}});
  EXPECT_EQ(mac_preview->warnings, std::vector<std::string>{});

  auto ods = opened_sheet(open(testdata("edges.ods")));
  ASSERT_TRUE(ods) << import_error_text(ods.error());
  EXPECT_EQ(ods->sheet, "Times");
  EXPECT_EQ(ods->names, (std::vector<std::string>{"Label", "Took", "On", "Size"}));
  EXPECT_EQ(ods->row_numbers, (std::vector<std::uint64_t>{2, 3, 7, 8}));
  EXPECT_EQ(shown_rows(*ods), (std::vector<std::vector<std::string>>{
                                  {"T same", "H 01:30:00", "D 2024-03-01", "F 2.5"},
                                  {"T same", "H 01:30:00", "D 2024-03-01", "F 2.5"},
                                  {"T a   b", "T 25:00:00", "D 2024-03-02 08:30:00", "-"},
                                  {"T x", "T x", "-", "-"},
                              }));
}

TEST(WrittenWorkbooks, XlsxPrefixedNamesRunsAndCellsWithoutPlaces) {
  // prefixed.xlsx, written by zipfile: every name carries a prefix, the second shared string has a
  // phonetic run that is no part of its text, and cells and a row without their places follow the
  // one before; a string index past the table is an error.
  auto rows = opened_sheet(open(testdata("prefixed.xlsx")));
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->names, (std::vector<std::string>{"Name", "inline", "Column 3"}));
  EXPECT_EQ(rows->row_numbers, (std::vector<std::uint64_t>{3, 4}));
  EXPECT_EQ(shown_rows(*rows),
            (std::vector<std::vector<std::string>>{{"-", "F 2.5", "I 2"}, {"T T\u014dky\u014d", "Y", "E #REF!"}}));
}

// lower_refs.xlsx, written by zipfile and read back by openpyxl: references in lower case (and one
// of mixed case) name the cells their upper-case twins name.
TEST(WrittenWorkbooks, LowerCaseReferencesNameTheirCells) {
  auto rows = opened_sheet(open(testdata("lower_refs.xlsx")));
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  ASSERT_EQ(rows->names.size(), 3u);  // A, B and AB
  EXPECT_EQ(rows->names[0], "Code");
  EXPECT_EQ(rows->names[1], "Count");
  const auto cells = shown_rows(*rows);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0][0], "T AMS");
  EXPECT_EQ(cells[0][1], "I 7");
  EXPECT_EQ(cells[1][0], "T OSL");
  EXPECT_EQ(cells[1][1], "-");
  EXPECT_EQ(cells[1][2], "I 9");
}

// An older workbook's stream made by hand: the globals list a chart and two worksheets, whose
// substreams follow in that order. A BOUNDSHEET whose place holds no BOF is read from the
// substream at its place in the list; where the substreams are not as many as the list, or the one
// there is no worksheet, nothing says which is the sheet's, and that is said.
TEST(WrittenWorkbooks, AnXlsSheetAtNoPlaceOfItsOwnIsReadFromItsPlaceInTheList) {
  const auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  };
  const auto record = [&](std::uint16_t type, const std::string& body) {
    return le(type, 2) + le(body.size(), 2) + body;
  };
  const auto bof = [&](std::uint16_t kind) {
    return record(0x0809, le(0x0600, 2) + le(kind, 2) + std::string(12, '\0'));
  };
  const auto bound = [&](std::uint32_t offset, std::uint8_t type, const std::string& name) {
    return record(0x0085, le(offset, 4) + le(0, 1) + le(type, 1) + le(name.size(), 1) + le(0, 1) + name);
  };
  const auto number = [&](std::uint16_t row, std::uint16_t column, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return record(0x0203, le(row, 2) + le(column, 2) + le(0, 2) + le(bits & 0xFFFFFFFF, 4) + le(bits >> 32, 4));
  };
  const std::string eof = record(0x000A, "");
  const auto stream_of = [&](std::uint32_t first_offset, std::uint16_t second_kind) {
    std::string globals = bof(0x0005) + bound(0, 2, "Chart") + bound(first_offset, 0, "Confirmation Sheet") +
                          bound(1 << 30, 0, "Second") + eof;
    std::string chart = bof(0x0020) + eof;
    std::string first = bof(0x0010) + number(0, 0, 1) + number(1, 0, 2) + eof;
    std::string second = bof(second_kind) + number(0, 0, 3) + eof;
    return globals + chart + first + second;
  };
  const auto read = [&](const std::string& stream, const std::string& sheet) -> ImportResult<UsedArea> {
    auto globals = xls::read_globals(stream);
    if (!globals) return std::unexpected(globals.error());
    for (const auto& s : globals->sheets)
      if (s.name == sheet) return xls::read_sheet_cells(stream, *globals, s);
    return std::unexpected(plain_error("no " + sheet));
  };
  const auto values = [](const UsedArea& area) {
    std::vector<std::string> out;
    for (const auto& row : area.rows)
      for (const auto& c : row) {
        const auto* number = std::get_if<raw_cell::Float>(&c);
        out.push_back(number ? fmt::format("{}", number->value) : "?");
      }
    return out;
  };
  // At its own place, and at none: the same cells.
  for (const bool own_place : {true, false}) {
    const std::string probe = stream_of(0, 0x0010);
    const auto at = static_cast<std::uint32_t>(probe.find(bof(0x0010)));
    const std::string stream = stream_of(own_place ? at : 12345, 0x0010);
    auto first = read(stream, "Confirmation Sheet");
    ASSERT_TRUE(first) << import_error_text(first.error());
    EXPECT_EQ(values(*first), (std::vector<std::string>{"1", "2"}));
    auto second = read(stream, "Second");
    ASSERT_TRUE(second) << import_error_text(second.error());
    EXPECT_EQ(values(*second), (std::vector<std::string>{"3"}));
  }
  const std::string says =
      "the workbook lists a sheet Second that it does not hold: open it in the program that made it, save it "
      "again, and import that copy";
  // One substream fewer than the list.
  std::string short_stream = stream_of(12345, 0x0010);
  short_stream.resize(short_stream.rfind(bof(0x0010)));
  auto missing = read(short_stream, "Second");
  ASSERT_FALSE(missing);
  EXPECT_EQ(import_error_text(missing.error()), says);
  // The substream at the list's place of the worksheet is a chart's.
  auto chart = read(stream_of(12345, 0x0020), "Second");
  ASSERT_FALSE(chart);
  EXPECT_EQ(import_error_text(chart.error()), says);
}

// A workbook encrypted under a cipher or hash the format allows and the readers lack is protected by
// a password, not damaged; one whose encryption is read as ever keeps its words.
TEST(WrittenWorkbooks, EncryptionUnderACipherTheReadersLackIsAPasswordNotDamage) {
  const std::string cannot =
      " that Velkora cannot open: open it in the program that made it, remove the password, "
      "save it, and import that copy";
  const std::pair<std::string, std::string> cases[] = {
      {"agile_des.xlsx", "the workbook is protected by a password, under an encryption (DES)" + cannot},
      {"agile_md5.xlsx", "the workbook is protected by a password, under an encryption (MD5)" + cannot},
      {"agile_cfb.xlsx", "the workbook is protected by a password, under an encryption (ChainingModeCFB)" + cannot},
      {"standard_rc4.xlsx", "the workbook is protected by a password, under an encryption (RC4)" + cannot},
      {"standard_md5.xlsx", "the workbook is protected by a password, under an encryption (MD5)" + cannot},
      {"agile_own_password.xlsx",
       "the workbook is protected by a password (it is saved encrypted): open it in the program that made it, remove "
       "the password, save it, and import that copy"},
  };
  for (const auto& [file, says] : cases) {
    auto source = open_workbook_source(testdata(file), {});
    ImportResult<SheetRows> rows = source ? opened_sheet(*source) : std::unexpected(source.error());
    ASSERT_FALSE(rows) << file;
    EXPECT_EQ(import_error_text(rows.error()), says) << file;
  }
  // The workbook stream of an older workbook whose FILEPASS names CryptoAPI with another cipher or
  // hash; with RC4 and SHA-1 under another password it stays a password of its own.
  const auto record = [](std::uint16_t type, const std::string& body) {
    std::string out{static_cast<char>(type & 0xFF), static_cast<char>(type >> 8), static_cast<char>(body.size() & 0xFF),
                    static_cast<char>(body.size() >> 8)};
    return out + body;
  };
  const auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  };
  const auto stream_of = [&](std::uint32_t algorithm, std::uint32_t hash) {
    std::string header =
        le(0x04, 4) + le(0, 4) + le(algorithm, 4) + le(hash, 4) + le(128, 4) + le(1, 4) + le(0, 4) + le(0, 4);
    const std::string verifier = le(16, 4) + std::string(32, '\x5A') + le(20, 4) + std::string(20, '\x5A');
    const std::string file_pass = le(1, 2) + le(4, 2) + le(2, 2) + le(4, 4) + le(header.size(), 4) + header + verifier;
    return record(0x0809, le(0x0600, 2) + le(5, 2) + std::string(12, '\0')) + record(0x002F, file_pass) +
           record(0x000A, "");
  };
  const std::tuple<std::uint32_t, std::uint32_t, std::string> streams[] = {
      {0x6601, 0x8004, "the workbook is protected by a password, under an encryption (DES)" + cannot},
      {0x6801, 0x8003, "the workbook is protected by a password, under an encryption (MD5)" + cannot},
      {0x6801, 0x8004, "the workbook is protected by a password"},
  };
  for (const auto& [algorithm, hash, says] : streams) {
    std::string stream = stream_of(algorithm, hash);
    auto opened = xls::open_built_in_encryption(stream);
    ASSERT_FALSE(opened) << algorithm;
    EXPECT_EQ(import_error_text(opened.error()), says) << algorithm;
  }
}

TEST(WrittenWorkbooks, DamagedAndHostileFilesAreRefusedNotFollowed) {
  struct Case {
    std::string file;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"cut.xlsx", "the file is not a workbook, or it is damaged or cut short: open it in the program that made it"},
      {"noise.xlsx", "the file is not a workbook, or it is damaged or cut short"},
      {"unclosed.ods", "the part content.xml of the workbook is damaged (it is not well-formed XML): open it in"},
      {"encrypted.xlsx", "the workbook is protected by a password (it is saved encrypted): open it in the program"},
      {"no_workbook.xlsx",
       "the file is not a workbook, or it is damaged: it has no part xl/workbook.xml; open it in the program that "
       "made it"},
      {"compound.xlsx",
       "the file is not a workbook, or it is damaged or cut short: open it in the program that made it"},
      {"many_rows.ods", "larger than Velkora reads"},
      {"many_columns.ods", "larger than Velkora reads"},
      {"cut_record.xlsb", "sheet S is damaged"},
      {"far_row.xlsb", "a row of sheet S is out of range"},
      {"long_string.xlsb", "a cell of sheet S is damaged"},
      {"noise.xls", "the file is not a workbook, or it is damaged or cut short: open it in the program that made it"},
      // An Excel 4 worksheet of its records alone, read as one, holding no cell.
      {"excel4.xls", "No sheet of this workbook has any rows."},
      {"bad_tables.xls", "the workbook's compound file is damaged"},
      {"cut_stream.xls", "the workbook's stream is damaged"},
      {"cut_string.xls", "the workbook's shared strings are damaged"},
      {"empty_continue.xls", "the workbook's shared strings are damaged"},
      {"far_sheet.xls", "the workbook lists a sheet S that it does not hold: open it in the program that made it"},
      {"short_mulrk.xls", "a cell of sheet S is damaged"},
      {"wide_column.xls",
       "sheet S holds cells only past the 256th column, the last an Excel 97-2003 workbook has, which spreadsheet "
       "programs leave out: ask for the file as .xlsx from the program that made it"},
      {"past_iv.xls", "sheet S holds cells only past the 256th column"},
      {"password.xls", "the workbook is protected by a password"},
      {"own_password.xls", "the workbook is protected by a password"},
      {"own_password_rc4.xls", "the workbook is protected by a password"},
      {"own_password_xor.xls", "the workbook is protected by a password"},
      {"agile_own_password.xlsx", "the workbook is protected by a password"},
  };
  for (const auto& c : cases) {
    auto source = open_workbook_source(testdata(c.file), {});
    ImportResult<SheetRows> rows = source ? opened_sheet(*source) : std::unexpected(source.error());
    ASSERT_FALSE(rows) << c.file;
    EXPECT_NE(import_error_text(rows.error()).find(c.says), std::string::npos)
        << c.file << ": " << import_error_text(rows.error());
    EXPECT_FALSE(import_error_text(rows.error()).starts_with("spreadsheet")) << c.file;
    // A library's own words are kept for the journal, never shown.
    for (const std::string_view library : {"libzip", "libxml2", "pugixml", "Not a zip archive"})
      EXPECT_EQ(import_error_text(rows.error()).find(library), std::string::npos) << c.file;
  }
  auto noise = open_workbook_source(testdata("noise.xlsx"), {});
  ASSERT_FALSE(noise);
  EXPECT_EQ(import_error_detail(noise.error()), "libzip: Not a zip archive");
  // The entity declared in the document's DTD is never expanded, so no file is read into a cell;
  // nor do entities declared in terms of each other grow a sheet's text.
  auto entity = opened_sheet(open(testdata("entity.ods")));
  if (entity) {
    for (const auto& row : entity->rows)
      for (const auto& c : row) EXPECT_EQ(c.text.find('\n'), std::string::npos) << c.text;
  }
  auto grown = opened_sheet(open(testdata("entity.xlsx")));
  if (grown) {
    for (const auto& name : grown->names) EXPECT_LT(name.size(), 100u);
    for (const auto& row : grown->rows)
      for (const auto& c : row) EXPECT_LT(c.text.size(), 100u) << c.text;
  }

  auto zip = ZipArchive::open(testdata("zeros.zip"));
  ASSERT_TRUE(zip);
  auto capped = zip->read("content.xml", 1000);
  ASSERT_FALSE(capped);
  EXPECT_NE(import_error_text(capped.error()).find("larger than a workbook part may be"), std::string::npos);
  EXPECT_EQ(zip->read("content.xml", 1 << 20)->size(), 1u << 20);

  auto missing = open_workbook_source(testdata("nowhere.xlsx"), {});
  ASSERT_FALSE(missing);
  EXPECT_NE(import_error_text(missing.error()).find("could not be opened: no such file."), std::string::npos);
}

std::string ods_content(const std::string& rows);

TEST(WrittenWorkbooks, XlsEncryptedUnderExcelsBuiltInPasswordReadsAsXlrdReadsItsPlainTwin) {
  std::string city;
  for (int i = 0; i < 150; ++i) city += "Amsterdam, ";
  city.pop_back();
  // odd_formats.xls: FORMAT records that cannot be read leave the cells numbers. built_in_rc4.xls
  // is in Office 97's RC4, which msoffcrypto-tool opens with the built-in password;
  // built_in_xor.xls under XOR obfuscation, which Gnumeric's ssconvert reads as the same two rows.
  for (const std::string file :
       {"built_in_password.xls", "built_in_40bit.xls", "built_in_rc4.xls", "built_in_xor.xls", "odd_formats.xls"}) {
    auto rows = opened_sheet(open(testdata(file)));
    ASSERT_TRUE(rows) << file << ": " << import_error_text(rows.error());
    EXPECT_EQ(rows->names, (std::vector<std::string>{"Code", "City"})) << file;
    EXPECT_EQ(shown_rows(*rows), (std::vector<std::vector<std::string>>{{"F 42.5", "T " + city}})) << file;
  }
}

// make_encrypted.py: openpyxl's workbook encrypted both ways Excel saves an xlsx under its
// built-in password, each checked by msoffcrypto-tool decrypting it back to openpyxl's bytes.
TEST(WrittenWorkbooks, XlsxEncryptedUnderExcelsBuiltInPasswordReadsAsOpenpyxlWroteIt) {
  for (const std::string file : {"standard_built_in.xlsx", "agile_built_in.xlsx"}) {
    auto rows = opened_sheet(open(testdata(file)));
    ASSERT_TRUE(rows) << file << ": " << import_error_text(rows.error());
    EXPECT_EQ(rows->names, (std::vector<std::string>{"Code", "City", "Count"})) << file;
    ASSERT_EQ(rows->rows.size(), 402u) << file;
    const auto shown = shown_rows(*rows);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"T AMS", "T Amsterdam", "I 42"})) << file;
    EXPECT_EQ(shown[1], (std::vector<std::string>{"T \u00d6RE", "T \u00d6rebro \u2013 \u6771\u4eac", "F 7.5"})) << file;
    EXPECT_EQ(shown[401], (std::vector<std::string>{"T R399", "T row", "I 399"})) << file;
  }
}

TEST(WrittenWorkbooks, WhiteSpaceAroundValuesAndBetweenRunsAsOpenpyxlAndOdfpyReadIt) {
  struct Case {
    std::string file;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<Case> cases = {
      // Indexes, numbers, a flag, a style and a row's place with white space around them; a string
      // of formatted runs, two of them a single space.
      {"spaced.xlsx", {"Note", "Amount", "Flag"}, {{"T lets try all combinations of BIU in cell", "F 12.5", "Y"}}},
      // The escapes of characters XML cannot carry, read as the format defines them.
      {"escapes.xlsx",
       {"Who", "Note"},
       {{"T Ann\r\nSmith",
         "T a\x01"
         "b"},
        {"T _x0000_", "T \U0001F600 smile"},
        {"T Jape", "T _x12_ short"},
        {"T in\tline", "T run_x0041_"}}},
      // Spans with a space between them, spaces, a tab and a line break spelled as elements.
      {"rich.ods", {"Words"}, {{"T rich text content"}, {"T two   apart"}, {"T a\tb\nc"}}},
  };
  for (const auto& c : cases) {
    auto rows = opened_sheet(open(testdata(c.file)));
    ASSERT_TRUE(rows) << c.file << ": " << import_error_text(rows.error());
    EXPECT_EQ(rows->names, c.names) << c.file;
    EXPECT_EQ(shown_rows(*rows), c.rows) << c.file;
  }
}

TEST(WrittenWorkbooks, AnOnlyRowIsOfferedAsDataAndThePreviewSaysSo) {
  const WorkbookSource guessed = open(testdata("one_row.xlsx"));
  auto preview = preview_workbook(guessed, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  EXPECT_EQ(preview->rows, 1u);
  ASSERT_EQ(preview->fields.size(), 4u);
  EXPECT_EQ(preview->fields[0].source_name, "Column 1");
  EXPECT_EQ(preview->fields[3].samples, (std::vector<std::string>{"Barcelona"}));
  EXPECT_EQ(preview->warnings,
            (std::vector<std::string>{"The sheet has only one row, so it is offered as data rather than as column "
                                      "names. Set a header row if it names the columns."}));
  // Told that the row names the columns, it does, and nothing is left to import.
  ReadOptions header;
  header.has_header = true;
  auto named = opened_sheet(open(testdata("one_row.xlsx"), header));
  ASSERT_TRUE(named) << import_error_text(named.error());
  EXPECT_EQ(named->names, (std::vector<std::string>{"AMS", "Amsterdam", "BCN", "Barcelona"}));
  EXPECT_TRUE(named->rows.empty());
}

TEST(WrittenWorkbooks, FarApartCellsTakeNoRoomBetweenThem) {
  // A column of a thousand numbers and a cell at XFD, the last column: two columns, each named.
  ReadOptions far;
  far.part = "Far";
  auto rows = opened_sheet(open(testdata("sparse.xlsx"), far));
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->names, (std::vector<std::string>{"Code", "Far"}));
  ASSERT_EQ(rows->rows.size(), 1000u);
  EXPECT_EQ(rows->row_numbers.back(), 1001u);
  EXPECT_EQ(shown_rows(*rows).back(), (std::vector<std::string>{"I 1001", "T end"}));
  auto reader = open_workbook_reader(testdata("sparse.xlsx"));
  ASSERT_TRUE(reader);
  auto area = (*reader)->read_sheet("Far");
  ASSERT_TRUE(area) << import_error_text(area.error());
  EXPECT_EQ(area->columns, (std::vector<std::uint32_t>{1, 16384}));

  // Four cells at the corners of 65,536 rows and 256 columns, whatever the dimension says.
  ReadOptions corners;
  corners.part = "Corners";
  auto corner_rows = opened_sheet(open(testdata("sparse.xlsx"), corners));
  ASSERT_TRUE(corner_rows) << import_error_text(corner_rows.error());
  EXPECT_EQ(corner_rows->names, (std::vector<std::string>{"nw", "ne"}));
  EXPECT_EQ(shown_rows(*corner_rows), (std::vector<std::vector<std::string>>{{"T sw", "T se"}}));
  EXPECT_EQ(corner_rows->row_numbers, (std::vector<std::uint64_t>{65536}));

  // Unnamed columns keep the numbers of their places in the sheet.
  const std::string far_cell = "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>";
  std::string far_rows;
  for (int r = 0; r < 1000; ++r)
    far_rows += "<table:table-row>" + far_cell + "<table:table-cell table:number-columns-repeated=\"16382\"/>" +
                far_cell + "</table:table-row>";
  auto ods = open_ods_content(ods_content(far_rows));
  ASSERT_TRUE(ods) << import_error_text(ods.error());
  auto ods_area = (*ods)->read_sheet("T");
  ASSERT_TRUE(ods_area) << import_error_text(ods_area.error());
  EXPECT_EQ(ods_area->columns, (std::vector<std::uint32_t>{1, 16384}));
  auto ods_rows = sheet_rows_of(*ods_area, "T", std::nullopt);
  ASSERT_TRUE(ods_rows);
  EXPECT_EQ(ods_rows->names, (std::vector<std::string>{"Column 1", "Column 16384"}));
  EXPECT_EQ(ods_rows->rows.size(), 1000u);
}

TEST(WrittenWorkbooks, AColumnOfErrorsAloneIsKeptAndThePreviewNamesTheErrors) {
  const WorkbookSource book = open(testdata("errors.xlsx"));
  auto preview = preview_workbook(book, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  ASSERT_EQ(preview->fields.size(), 2u);
  EXPECT_EQ(preview->fields[1].source_name, "Total");
  EXPECT_EQ(preview->fields[1].samples, (std::vector<std::string>{"#REF!", "#N/A"}));
  EXPECT_EQ(preview->warnings, (std::vector<std::string>{"2 cells hold an error such as #N/A rather than a value; they "
                                                         "will be left empty. The errors are #REF! and #N/A."}));
  auto rows = read_workbook(book, {ft::Text{64}, ft::Text{64}});
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->rows.size(), 2u);
  EXPECT_TRUE(rows->rows[0][1].is_null());

  // A sheet whose rows hold errors alone has those rows, as openpyxl reads them, each error said.
  ReadOptions only;
  only.part = "Only errors";
  const WorkbookSource errors = open(testdata("errors.xlsx"), only);
  auto alone = preview_workbook(errors, 5);
  ASSERT_TRUE(alone) << import_error_text(alone.error());
  EXPECT_EQ(alone->rows, 2u);
  ASSERT_EQ(alone->fields.size(), 2u);
  EXPECT_EQ(alone->fields[0].source_name, "Total");
  EXPECT_EQ(alone->warnings, (std::vector<std::string>{"3 cells hold an error such as #N/A rather than a value; they "
                                                       "will be left empty. The errors are #REF!, #DIV/0! and #N/A."}));
  auto empty = read_workbook(errors, {ft::Text{64}, ft::Text{64}});
  ASSERT_TRUE(empty) << import_error_text(empty.error());
  EXPECT_EQ(empty->row_numbers, (std::vector<std::uint64_t>{2, 3}));
  for (const auto& row : empty->rows)
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](const auto& v) { return v.is_null(); }));
}

// formulas.xlsx: openpyxl's formulas, saved without results, which openpyxl reading the saved
// results gives as nothing. They come in empty, their column of formulas alone too, and the
// preview says so.
TEST(WrittenWorkbooks, FormulasSavedWithoutTheirResultsAreSaidToComeInEmpty) {
  const WorkbookSource book = open(testdata("formulas.xlsx"));
  auto preview = preview_workbook(book, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  std::vector<std::string> names;
  for (const auto& f : preview->fields) names.push_back(f.source_name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Total", "Twice"}));
  EXPECT_EQ(preview->warnings,
            (std::vector<std::string>{"3 cells hold formulas whose result the file does not keep, so they will be left "
                                      "empty. To import the results, open the workbook in a spreadsheet program, save "
                                      "it there, and import that copy."}));
  auto rows = opened_sheet(book);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(shown_rows(*rows), (std::vector<std::vector<std::string>>{{"T Ann", "I 5", "-"}, {"T Bo", "-", "-"}}));
}

TEST(WrittenWorkbooks, ASheetWiderThanATableIsRefusedInWords) {
  auto rows = opened_sheet(open(testdata("wide.xlsx")));
  ASSERT_FALSE(rows);
  EXPECT_EQ(import_error_text(rows.error()),
            "The sheet 'Sheet' has 2100 columns that hold values, more than the 1994 fields a table can have. Move "
            "some of its columns to another sheet, save the workbook, and import each sheet on its own.");
}

// content.xml of one table "T" around the given rows, as a spreadsheet program writes it.
std::string ods_content(const std::string& rows) {
  return "<?xml version=\"1.0\"?><office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
         "<table:table table:name=\"T\">" +
         rows +
         "</table:table><table:table table:name=\"U\"/></office:spreadsheet></office:body>"
         "</office:document-content>";
}

TEST(WrittenWorkbooks, OdsRepeatsFillNoMoreCellsThanThePartHasRoomFor) {
  const std::string cell = "<table:table-cell office:value-type=\"float\" office:value=\"7\"/>";
  struct Case {
    std::string rows;
    std::size_t height;  // 0: refused as larger than Velkora reads
    std::size_t width;
  };
  const std::vector<Case> cases = {
      // A thousand alike rows of three alike cells, after repeated empty rows and cells.
      {"<table:table-row table:number-rows-repeated=\"4\"><table:table-cell "
       "table:number-columns-repeated=\"9\"/></table:table-row><table:table-row table:number-rows-repeated=\"1000\">"
       "<table:table-cell table:number-columns-repeated=\"2\"/><table:table-cell table:number-columns-repeated=\"3\" "
       "office:value-type=\"float\" office:value=\"7\"/></table:table-row>",
       1000, 3},
      // Forty million cells from a few hundred bytes.
      {"<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
       "table:number-columns-repeated=\"40\" office:value-type=\"float\" office:value=\"7\"/></table:table-row>",
       0, 0},
      // Counts too large for any sheet, and one too large for 64 bits.
      {"<table:table-row table:number-rows-repeated=\"99999999999999999999999\">" + cell + "</table:table-row>", 0, 0},
      {"<table:table-row><table:table-cell table:number-columns-repeated=\"0x7fffffffffffffff\" "
       "office:value-type=\"float\" office:value=\"7\"/></table:table-row>",
       0, 0},
  };
  for (const auto& c : cases) {
    auto reader = open_ods_content(ods_content(c.rows));
    ASSERT_TRUE(reader) << import_error_text(reader.error());
    ASSERT_EQ((*reader)->sheets().size(), 2u);
    // Asked twice, a sheet reads alike: the first from what the opening read, the second anew.
    for (int time = 0; time < 2; ++time) {
      auto area = (*reader)->read_sheet("T");
      if (c.height == 0) {
        ASSERT_FALSE(area) << c.rows;
        EXPECT_NE(import_error_text(area.error()).find("larger than Velkora reads"), std::string::npos)
            << import_error_text(area.error());
        continue;
      }
      ASSERT_TRUE(area) << import_error_text(area.error());
      EXPECT_EQ(area->first_row, 5u);
      EXPECT_EQ(area->first_column, 3u);
      EXPECT_EQ(area->rows.size(), c.height);
      EXPECT_EQ(area->width, c.width);
    }
    auto empty = (*reader)->read_sheet("U");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->rows.empty());
  }
  // Entities declared in terms of each other are not expanded into a cell.
  auto laughs = open_ods_content(
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
      ods_content("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>&d;&d;&d;</text:p>"
                  "</table:table-cell></table:table-row>")
          .substr(21));
  if (laughs) {
    auto area = (*laughs)->read_sheet("T");
    if (area)
      for (const auto& row : area->rows)
        for (const auto& c : row) EXPECT_LT(cell_sample_text(convert_cell(c)).size(), 100u);
  }
}

TEST(SheetCells, ConvertAsTheCellSays) {
  const std::vector<std::pair<RawCell, std::string>> cases = {
      {raw_cell::Float{3.0}, "I 3"},
      {raw_cell::Float{3.25}, "F 3.25"},
      {raw_cell::Float{9007199254740992.0}, "B 9007199254740992"},
      {raw_cell::Float{-9007199254740991.0}, "I -9007199254740991"},
      {raw_cell::Float{std::numeric_limits<double>::infinity()}, "E inf"},
      {raw_cell::Text{"  "}, "-"},
      {raw_cell::Serial{1.5, true}, "T 36:00:00"},
      {raw_cell::Serial{0.25, true}, "H 06:00:00"},
      {raw_cell::Serial{0.75, false}, "H 18:00:00"},
      {raw_cell::Serial{45000.0, false}, "D 2023-03-15"},
      {raw_cell::IsoDuration{"PT1H30M"}, "H 01:30:00"},
      // Elapsed times past a day read alike from a serial and from an OpenDocument duration, and a
      // negative one keeps its sign.
      {raw_cell::IsoDuration{"PT25H"}, "T 25:00:00"},
      {raw_cell::IsoDuration{"PT296296H17M36S"}, "T 296296:17:36"},
      {raw_cell::Serial{12.3, true}, "T 295:12:00"},
      {raw_cell::Serial{-12.3, true}, "T -295:12:00"},
      {raw_cell::Serial{-0.25, true}, "T -06:00:00"},
      {raw_cell::IsoDuration{"-PT1H30M"}, "T -01:30:00"},
      {raw_cell::IsoDuration{"PT1X"}, "T PT1X"},
      {raw_cell::IsoDuration{"P1D"}, "T P1D"},
      {raw_cell::IsoDateTime{"2024-01-02T00:00:00"}, "D 2024-01-02"},
      {raw_cell::IsoDateTime{"2024-13-02"}, "T 2024-13-02"},
      {raw_cell::IsoDateTime{"10:20:30.5"}, "H 10:20:30"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(shown(convert_cell(raw)), expected) << expected;
  EXPECT_EQ(normalise_decimal_text("12.500").text, "12.5");
  EXPECT_EQ(normalise_decimal_text("12.000").text, "12");
  EXPECT_EQ(normalise_decimal_text("-0.00").text, "0");
  EXPECT_EQ(quoted_list_text({"Jan", "Feb", "Mar"}), "'Jan', 'Feb' and 'Mar'");
}

TEST(BinaryRecords, ReadTypesSizesAndNumbersAsTheFormatWritesThem) {
  // A type of two 7-bit groups (617 = 0xE9 0x04) and a size of one; then a record cut short.
  const std::string bytes = std::string("\xE9\x04\x02\x01\x02", 5) + std::string("\x05\x09\x00", 3);
  biff12::RecordReader records(bytes);
  const auto first = records.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, 617u);
  EXPECT_EQ(first->payload, std::string_view("\x01\x02", 2));
  EXPECT_FALSE(records.next());
  EXPECT_TRUE(records.broken());

  // RkNumbers from the format's documentation: integers, hundredths, and the high bits of a double.
  const std::vector<std::pair<std::uint32_t, double>> rk = {{(1u << 2) | 2u, 1},
                                                            {(123u << 2) | 3u, 1.23},
                                                            {0x3FE00000u, 0.5},
                                                            {0x3FE00001u, 0.005},
                                                            {(static_cast<std::uint32_t>(-5) << 2) | 2u, -5}};
  for (const auto& [bits, value] : rk) EXPECT_DOUBLE_EQ(biff12::rk_number(bits), value) << bits;

  biff12::Fields fields(std::string_view("\x02\x00\x00\x00H\x00i\x00\xFF\xFF\xFF\xFF", 12));
  EXPECT_EQ(fields.wide_string(), "Hi");
  EXPECT_EQ(fields.nullable_wide_string(), std::nullopt);
  EXPECT_FALSE(fields.short_read());
  EXPECT_EQ(fields.u32(), 0u);
  EXPECT_TRUE(fields.short_read());
  EXPECT_EQ(biff12::error_text(0x2A), "#N/A");
}

TEST(SheetCells, ProposeTypesFromTheKindsOfCells) {
  const auto cell = [](RawCell raw) { return convert_cell(raw); };
  const auto column = [&](std::vector<RawCell> cells) {
    CellRows rows;
    for (auto& c : cells) rows.push_back({cell(std::move(c))});
    return guess_sheet_column_type(rows, 0);
  };
  EXPECT_EQ(column({raw_cell::Float{2019}, raw_cell::Float{2020}}), core::value::FieldType{ft::Integer{}});
  EXPECT_EQ(column({raw_cell::Float{12.5}, raw_cell::Float{3}}), core::value::FieldType(ft::Decimal{2, {}}));
  EXPECT_EQ(column({raw_cell::Float{1.0 / 3}}), core::value::FieldType{ft::Number{}});
  EXPECT_EQ(column({raw_cell::Serial{45000, false}, raw_cell::Serial{45000.5, false}}),
            core::value::FieldType{ft::Timestamp{}});
  EXPECT_EQ(column({raw_cell::Boolean{true}, raw_cell::Error{"#N/A"}}), core::value::FieldType{ft::Boolean{}});
  EXPECT_EQ(column({raw_cell::Text{std::string(100, 'a')}}), core::value::FieldType{ft::Text{128}});
  EXPECT_EQ(column({raw_cell::Text{std::string(300, 'a')}}), core::value::FieldType{ft::Memo{}});
  EXPECT_EQ(column({}), core::value::FieldType{ft::Text{}});
}

TEST(WrittenWorkbooks, RowsWrittenOutOfOrderAreTakenInTheirOrder) {
  // rows_back.xlsx (make_workbooks.py): rows 1, 3, 2, then a second cell of row 1; openpyxl reads
  // Code and Number over AMS 2 and OSL 3.
  const WorkbookSource book = open(testdata("rows_back.xlsx"));
  auto scan = scan_workbook(book);
  ASSERT_TRUE(scan) << import_error_text(scan.error());
  EXPECT_FALSE((*scan)->in_order);
  auto rows = opened_sheet(book);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->names, (std::vector<std::string>{"Code", "Number"}));
  EXPECT_EQ(rows->row_numbers, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(shown_rows(*rows), (std::vector<std::vector<std::string>>{{"T AMS", "I 2"}, {"T OSL", "I 3"}}));
  auto typed = read_workbook(book, {ft::Text{}, ft::Integer{}});
  ASSERT_TRUE(typed) << import_error_text(typed.error());
  ASSERT_EQ(typed->rows.size(), 2u);
  EXPECT_EQ(typed->rows[1][0], core::value::Value::text("OSL"));
}

TEST(WrittenWorkbooks, ALongSheetIsSentInBatchesAsItIsRead) {
  // A name over 12,000 rows of 7 written as one repeated row, and a last row of 8 beside a text.
  WorkbookSource book;
  auto reader = open_ods_content(ods_content(
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>N</text:p></table:table-cell>"
      "</table:table-row><table:table-row table:number-rows-repeated=\"12000\"><table:table-cell "
      "office:value-type=\"float\" office:value=\"7\"/></table:table-row><table:table-row><table:table-cell "
      "office:value-type=\"float\" office:value=\"8\"/><table:table-cell office:value-type=\"string\">"
      "<text:p>x</text:p></table:table-cell></table:table-row>"));
  ASSERT_TRUE(reader) << import_error_text(reader.error());
  book.sheets = (*reader)->sheets();
  book.reader = std::move(*reader);
  auto preview = preview_workbook(book, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  EXPECT_EQ(preview->rows, 12001u);
  ASSERT_EQ(preview->fields.size(), 2u);
  EXPECT_EQ(preview->fields[0].source_name, "N");
  EXPECT_EQ(preview->fields[0].field_type, core::value::FieldType{ft::Integer{}});
  EXPECT_EQ(preview->fields[0].samples, (std::vector<std::string>(5, "7")));
  EXPECT_EQ(preview->fields[1].source_name, "Column 2");  // named by its place, filled by the last row alone

  std::vector<std::size_t> sizes;
  std::vector<std::uint64_t> numbers;
  std::int64_t sum = 0;
  auto streamed = stream_workbook(book, {ft::Integer{}, ft::Text{}}, [&](SourceRows& batch) -> ImportResult<void> {
    sizes.push_back(batch.rows.size());
    numbers.insert(numbers.end(), batch.row_numbers.begin(), batch.row_numbers.end());
    for (const auto& row : batch.rows) sum += row[0].as_integer();
    return {};
  });
  ASSERT_TRUE(streamed) << import_error_text(streamed.error());
  EXPECT_EQ(streamed->rows, 12001u);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{5000, 5000, 2001}));
  ASSERT_EQ(numbers.size(), 12001u);
  EXPECT_EQ(numbers.front(), 2u);
  EXPECT_EQ(numbers.back(), 12002u);
  EXPECT_EQ(sum, 12000 * 7 + 8);

  // A sink's refusal stops the reading and is its answer.
  std::size_t batches = 0;
  auto refused = stream_workbook(book, {ft::Integer{}, ft::Text{}}, [&](SourceRows&) -> ImportResult<void> {
    ++batches;
    return std::unexpected(plain_error("the target is full"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(import_error_text(refused.error()), "the target is full");
  EXPECT_EQ(batches, 1u);
}

// Writes a zip of the given members, deflated.
void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
  int error = 0;
  zip_t* raw = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(raw, nullptr) << error;
  std::unique_ptr<zip_t, void (*)(zip_t*)> archive(raw, [](zip_t* z) { zip_discard(z); });
  for (const auto& [name, bytes] : members) {
    zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t at = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_OVERWRITE);
    if (at < 0) zip_source_free(source);
    ASSERT_GE(at, 0) << name;
    zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 1);
  }
  ASSERT_EQ(zip_close(archive.get()), 0);
  archive.release();
}

// An xlsx of one sheet "S" of the given sheetData and shared strings; its cells' formats by the
// number format each stands for (the numFmtId of each xf, in order), and its date system.
void write_xlsx(const std::filesystem::path& path, const std::string& sheet_data, const std::string& strings,
                const std::vector<int>& formats = {}, bool date_1904 = false) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string xfs;
  for (const int id : formats) xfs += "<xf numFmtId=\"" + std::to_string(id) + "\"/>";
  write_zip(
      path,
      {{"[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
       {"_rels/.rels",
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"" +
            rels + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
       {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + " xmlns:r=\"" + rels + "\">" +
                               (date_1904 ? "<workbookPr date1904=\"1\"/>" : "") +
                               "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + ns + "><cellXfs>" + xfs + "</cellXfs></styleSheet>"},
       {"xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"" +
            rels + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rels +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rels +
            "/styles\" Target=\"styles.xml\"/></Relationships>"},
       {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + ">" + strings + "</sst>"},
       {"xl/worksheets/sheet1.xml",
        "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheet_data + "</sheetData></worksheet>"}});
}

// Serials from 0 up to 1 under each kind of format in each date system: a time of day, but in the
// 1904 system under a format that shows a day, where 0 is 1 January 1904 (LibreOffice's reading).
// A column of dates and times side by side comes in as text, and the preview says so.
TEST(WrittenWorkbooks, SerialsBelowOneAreDaysOf1904UnderADateFormat) {
  struct Case {
    const char* code;
    bool date, day;
  };
  const Case formats[] = {
      {"yyyy-mm-dd h:mm:ss", true, true},
      {"d/m/yy", true, true},
      {"h:mm:ss", true, false},
      {"mm:ss", true, false},
      {"h:mm AM/PM", true, false},
      {"mmm yyyy", true, true},
      {"[h]:mm", true, false},
      {"0.00", false, false},
      {"\"day\" 0", false, false},
      {"hh \"h\" mm", true, false},
      {"[$-409]mmmm d", true, true},
  };
  for (const Case& f : formats) {
    const ooxml::DateFormat got = ooxml::custom_format(f.code);
    EXPECT_EQ(got.date, f.date) << f.code;
    EXPECT_EQ(got.day, f.day) << f.code;
  }
  EXPECT_TRUE(ooxml::builtin_format(14).day);
  EXPECT_TRUE(ooxml::builtin_format(22).day);
  EXPECT_FALSE(ooxml::builtin_format(20).day);
  EXPECT_FALSE(ooxml::builtin_format(45).day);

  struct Serial {
    double number;
    int format;
    bool date_1904;
    const char* shown;
  };
  const Serial serials[] = {
      {0, 14, true, "D 1904-01-01"},  {0.5, 22, true, "D 1904-01-01 12:00:00"}, {0.25, 20, true, "H 06:00:00"},
      {0, 14, false, "H 00:00:00"},   {0.75, 22, false, "H 18:00:00"},          {1, 14, true, "D 1904-01-02"},
      {1, 14, false, "D 1900-01-01"}, {-1, 14, true, "D 1903-12-31"},
  };
  for (const Serial& c : serials) {
    const RawCell raw = ooxml::number_cell(c.number, ooxml::builtin_format(c.format), c.date_1904);
    EXPECT_EQ(shown(convert_cell(raw)), c.shown) << c.number << " " << c.format << " " << c.date_1904;
  }

  // Mac-made: a column of dates from 1 January 1904 on comes in as dates, without a word.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir());
  const std::string column =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>40000</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" s=\"2\"><v>0.25</v></c></row>";
  write_xlsx(folder / "days_1904.xlsx", column.substr(0, column.find("<row r=\"4\"")), "<si><t>On</t></si>",
             {0, 14, 20}, true);
  auto days = preview_workbook(open(folder / "days_1904.xlsx"), 5);
  ASSERT_TRUE(days) << import_error_text(days.error());
  EXPECT_EQ(days->fields[0].field_type, core::value::FieldType{ft::Date{}});
  EXPECT_EQ(days->fields[0].samples, (std::vector<std::string>{"1904-01-01", "2013-07-07"}));
  EXPECT_EQ(days->warnings, std::vector<std::string>{});
  // A time of day among them makes the column text, and the preview tells it.
  write_xlsx(folder / "mixed_1904.xlsx", column, "<si><t>On</t></si>", {0, 14, 20}, true);
  auto mixed = preview_workbook(open(folder / "mixed_1904.xlsx"), 5);
  ASSERT_TRUE(mixed) << import_error_text(mixed.error());
  EXPECT_EQ(mixed->fields[0].field_type, core::value::FieldType{ft::Text{64}});
  EXPECT_EQ(mixed->warnings, (std::vector<std::string>{
                                 "'On' holds dates beside times of day, which no one type holds, so it will come in as "
                                 "text. To bring in the dates, give the times a date format in the workbook, or the "
                                 "dates a time format to bring in the times."}));
}

// An OpenDocument spreadsheet saved under a password, laid out as the OpenDocument standard gives it
// (its manifest names the encryption of each part, and content.xml holds the encrypted bytes), is
// told as protected by a password, not as damaged; the same package with a plain manifest is read.
TEST(WrittenWorkbooks, AnOdsSavedUnderAPasswordIsToldSo) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir());
  const std::string manifest_head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\" manifest:size=\"812\">";
  const std::string encryption =
      "<manifest:encryption-data manifest:checksum-type=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k\" "
      "manifest:checksum=\"AAAA\"><manifest:algorithm "
      "manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\" "
      "manifest:initialisation-vector=\"AAAAAAAAAAAAAAAAAAAAAA==\"/><manifest:key-derivation "
      "manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\"32\" manifest:iteration-count=\"100000\" "
      "manifest:salt=\"AAAAAAAAAAAAAAAAAAAAAA==\"/></manifest:encryption-data>";
  const std::string tail = "</manifest:file-entry></manifest:manifest>";
  const std::string content =
      "<?xml version=\"1.0\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"S\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>Name</text:p>"
      "</table:table-cell></table:table-row><table:table-row><table:table-cell office:value-type=\"string\">"
      "<text:p>Ann</text:p></table:table-cell></table:table-row>"
      "</table:table></office:spreadsheet></office:body></office:document-content>";
  const std::string mimetype = "application/vnd.oasis.opendocument.spreadsheet";
  std::string sealed(812, '\0');
  for (std::size_t i = 0; i < sealed.size(); ++i) sealed[i] = static_cast<char>((i * 151 + 7) & 0xFF);
  write_zip(
      folder / "locked.ods",
      {{"mimetype", mimetype}, {"META-INF/manifest.xml", manifest_head + encryption + tail}, {"content.xml", sealed}});
  auto locked = open_workbook_source(folder / "locked.ods", {});
  ImportResult<SheetRows> rows = locked ? opened_sheet(*locked) : std::unexpected(locked.error());
  ASSERT_FALSE(rows);
  EXPECT_EQ(import_error_text(rows.error()),
            "the workbook is protected by a password (it is saved encrypted): open it in the program that made it, "
            "remove the password, save it, and import that copy");
  write_zip(folder / "open.ods",
            {{"mimetype", mimetype}, {"META-INF/manifest.xml", manifest_head + tail}, {"content.xml", content}});
  auto open_one = open_workbook_source(folder / "open.ods", {});
  ASSERT_TRUE(open_one) << import_error_text(open_one.error());
  auto read = opened_sheet(*open_one);
  ASSERT_TRUE(read) << import_error_text(read.error());
  EXPECT_EQ(read->names, (std::vector<std::string>{"Name"}));
}

// A sheet of 6,000 rows of 200 cells, each naming one shared string of 32,767 characters: an 86 KB
// file whose cells would carry 39 GB of text. It is refused once its text passes what the bytes
// read can account for, having handed on no more than that.
TEST(WrittenWorkbooks, OneLongTextNamedByEveryCellIsRefusedNotCopiedBillionsOfTimes) {
  std::string row_cells;
  for (int c = 0; c < 200; ++c) row_cells += "<c t=\"s\"><v>0</v></c>";
  std::string sheet_data;
  for (int r = 1; r <= 6000; ++r) sheet_data += "<row r=\"" + std::to_string(r) + "\">" + row_cells + "</row>";
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "text_bomb.xlsx";
  write_xlsx(path, sheet_data, "<si><t>" + std::string(32767, 'x') + "</t></si>");
  ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
  const WorkbookSource book = open(path);
  std::uint64_t text = 0;
  auto streamed = stream_workbook(book, std::vector<core::value::FieldType>(200, ft::Memo{}),
                                  [&](SourceRows& batch) -> ImportResult<void> {
                                    for (const auto& row : batch.rows)
                                      for (const auto& value : row)
                                        text += value.is_null() ? 0 : value.as_text().size();
                                    return {};
                                  });
  ASSERT_FALSE(streamed);
  EXPECT_EQ(import_error_text(streamed.error()),
            "sheet S holds more text than Velkora reads: its cells repeat long texts far beyond the size "
            "of the file; shorten those texts or split the sheet, and import it again");
  EXPECT_LE(text, sheet_text_floor);

  // The same in OpenDocument: one row of a long text repeated over 10,000 columns and 100 rows.
  auto ods = open_ods_content(ods_content(
      "<table:table-row table:number-rows-repeated=\"100\"><table:table-cell table:number-columns-repeated=\"10000\" "
      "office:value-type=\"string\"><text:p>" +
      std::string(32767, 'x') + "</text:p></table:table-cell></table:table-row>"));
  ASSERT_TRUE(ods) << import_error_text(ods.error());
  std::uint64_t rows = 0;
  auto read = (*ods)->each_row("T", [&](SheetRow&) { return ++rows, true; });
  ASSERT_FALSE(read);
  EXPECT_NE(import_error_text(read.error()).find("sheet T holds more text than Velkora reads"), std::string::npos)
      << import_error_text(read.error());
  EXPECT_LE(rows, 1u);
  std::filesystem::remove(path);
}

// A column of long notes, each its own shared string, carries more text than the floor: the
// strings' bytes account for it, and the sheet imports whole.
TEST(WrittenWorkbooks, AColumnOfLongNotesPastTheFloorStillImports) {
  const std::size_t notes = sheet_text_floor / (1u << 20) + 20;
  const std::string note(1u << 20, 'n');
  std::string strings, sheet_data;
  for (std::size_t i = 0; i < notes; ++i) {
    strings += "<si><t>" + std::to_string(i) + note + "</t></si>";
    sheet_data += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\"><v>" +
                  std::to_string(i) + "</v></c><c r=\"B" + std::to_string(i + 1) + "\" t=\"s\"><v>" +
                  std::to_string(i) + "</v></c></row>";
  }
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "long_notes.xlsx";
  write_xlsx(path, sheet_data, strings);
  strings = {};
  const WorkbookSource book = open(path);
  std::uint64_t rows = 0, text = 0;
  auto streamed = stream_workbook(book, {ft::Integer{}, ft::Memo{}}, [&](SourceRows& batch) -> ImportResult<void> {
    rows += batch.rows.size();
    for (const auto& row : batch.rows) text += row[1].as_text().size();
    return {};
  });
  ASSERT_TRUE(streamed) << import_error_text(streamed.error());
  EXPECT_EQ(rows, notes);
  EXPECT_GT(text, sheet_text_floor);
  std::filesystem::remove(path);
}

}  // namespace workbook_source_test
}  // namespace velk::import
