// Settling, previewing and reading delimited files, on small files written for each case.
#include "import/csv/csv_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "core/db/temp_folder_testing.hpp"
#include "import/csv/csv_records.hpp"

namespace velk::import {
namespace csv_source_test {

class CsvSource : public ::testing::Test {
 protected:
  core::testing::TestFolder folder;
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  DelimitedSource settle(const std::string& bytes, ReadOptions options = {}) {
    auto source = settle_csv_source(write("data.csv", bytes), options);
    EXPECT_TRUE(source) << import_error_text(source.error());
    return source.value_or(DelimitedSource{});
  }
  SourcePreview preview(const std::string& bytes, ReadOptions options = {}) {
    auto p = preview_csv(settle(bytes, options), 5);
    EXPECT_TRUE(p) << import_error_text(p.error());
    return p.value_or(SourcePreview{});
  }
};

TEST_F(CsvSource, GuessesTheDelimiter) {
  const std::pair<std::string, char> cases[] = {
      {"a;b;c\n1;2;3\n4;5;6\n", ';'},
      {"a,b;c\n1,2;3\n", ','},  // equal counts: the earlier candidate stays
      {"a,b,c\n1,2\n", ','},    // nothing consistent
      {"a\tb\n1\t2\n", '\t'},
      {"a|b|c\n\n   \n1|2|3\n", '|'},  // blank lines do not count
      {"", ','},
      {"x;y,z,w\n1;2,3,4\n", ','},  // the higher count wins
      // A heading written over two lines within its quotes, and a delimiter within quotes, are the
      // value's; a quote within a value opens nothing.
      {"\"Name\";\"Amount\nin EUR\";\"Town\"\nAnn;3;Oslo\nBob;4;\"Rome; Italy\"\n", ';'},
      {"Size,Note\n5\" pipe;x,y\n", ','},
      // Records of quoted values alone hold their tabs as any others do.
      {"\"id\"\t\"name\"\t\"city\"\n\"1\"\t\"Ann\"\t\"Oslo\"\n", '\t'},
      {"\"id\"\t\"name\"\n1\t\"\"\n2\t\"B\"\"x\"\n", '\t'},
      {"\"a\";\"b\"\n\"1\";\"2\"\n", ';'},
  };
  for (const auto& [text, delimiter] : cases) EXPECT_EQ(guess_delimiter(text), delimiter) << text;
}

// The file's name and the sample's end weigh in: a .tsv's tabs hold wherever its records bear them
// out or nothing else is borne out, and a last record cut by the sample's end counts for nothing.
TEST_F(CsvSource, TheNameAndTheSamplesEndWeighInTheDelimiter) {
  struct Case {
    const char* name;
    std::string text;
    DelimiterHints hints;
    char delimiter;
  };
  const Case cases[] = {
      {"tabs borne out beside commas", "a,b\tc,d\n1,2\t3,4\n", {'\t', true}, '\t'},
      {"tabs in ragged records", "a\tb\tc\n1\t2\n", {'\t', true}, '\t'},
      {"no tab at all", "a,b\n1,2\n", {'\t', true}, ','},
      {"semicolons borne out, a .tsv of none", "a;b\n1;2\n", {'\t', true}, ';'},
      {"an ordinary name", "a,b\tc,d\n1,2\t3,4\n", {std::nullopt, true}, ','},
      {"a cut last record", "a;b;c\n1;2;3\n4;5", {std::nullopt, false}, ';'},
      {"the same record whole", "a;b;c\n1;2;3\n4;5", {std::nullopt, true}, ','},
  };
  for (const Case& c : cases) EXPECT_EQ(guess_delimiter(c.text, c.hints), c.delimiter) << c.name;
  EXPECT_EQ(named_delimiter("roll.TSV"), '\t');
  EXPECT_EQ(named_delimiter("roll.tab"), '\t');
  EXPECT_EQ(named_delimiter("roll.csv"), std::nullopt);
}

// A tab-separated file whose every value is quoted, as Python's csv module reads it with
// delimiter "\t": three columns, the quotes gone and a doubled one kept once.
TEST_F(CsvSource, AQuotedTabSeparatedFileIsReadAtItsTabs) {
  const std::string bytes =
      "\"id\"\t\"name\"\t\"city\"\r\n\"1\"\t\"ALAMANCE\"\t\"000009113186\"\r\n"
      "\"2\"\t\"O\"\"Hara\"\t\"Burlington\"\r\n";
  for (const char* name : {"roll.tsv", "roll.txt"}) {
    auto source = settle_csv_source(write(name, bytes), {});
    ASSERT_TRUE(source);
    EXPECT_EQ(source->delimiter, '\t') << name;
    auto p = preview_csv(*source, 5);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->fields.size(), 3u) << name;
    EXPECT_EQ(p->fields[1].source_name, "name");
    EXPECT_EQ(p->fields[1].samples, (std::vector<std::string>{"ALAMANCE", "O\"Hara"}));
    EXPECT_EQ(p->fields[2].samples, (std::vector<std::string>{"000009113186", "Burlington"}));
    EXPECT_EQ(p->rows, 2u);
  }
}

// A file written in a region where "." stands between thousands and "," before the decimals: the
// preview says what its numbers will become, since an import reads neither mark so. Plain numbers,
// English decimals with three places among others, and thousands with "," say nothing.
TEST_F(CsvSource, NumbersWrittenWithRegionalMarksAreToldAtThePreview) {
  struct Case {
    std::string file;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> said;
  };
  const std::vector<Case> cases{
      {"Artikel;Menge;Betrag\nStift;1.000;0,5\nHeft;12.500;12,75\nMappe;3;1\n",
       {{"import.dottedThousands", {{"column", "Menge"}, {"sample", "1.000"}, {"becomes", "1"}, {"decimal", ","}}},
        {"import.decimalCommaText", {{"column", "Betrag"}, {"sample", "0,5"}, {"decimal", ","}}}}},
      {"Item,Qty,Price\nPen,1000,0.5\nPad,12,2.125\nBox,3,1.000\n", {}},
      {"Item;Weight\nPen;2.500\nPad;1.5\n", {}},
      // Marks between thousands of every kind, with "," or "." before the decimals, are told with
      // the number they show; "," before three digits stands between thousands, but after a 0.
      {"Item,Qty\nPen,\"1,000\"\nPad,\"2,500\"\n",
       {{"import.numberMarks", {{"column", "Qty"}, {"sample", "1,000"}, {"reads", "1000"}, {"decimal", "."}}}}},
      {"Item,Amount\nPen,\"1,234.56\"\nPad,12.5\n",
       {{"import.numberMarks",
         {{"column", "Amount"}, {"sample", "1,234.56"}, {"reads", "1234.56"}, {"decimal", "."}}}}},
      {"Prezzo;Quota\n80000000,00;0,25\n1.199,99;0,5\n-1.234,567;1\n",
       {{"import.numberMarks", {{"column", "Prezzo"}, {"sample", "1.199,99"}, {"reads", "1199.99"}, {"decimal", ","}}},
        {"import.decimalCommaText", {{"column", "Quota"}, {"sample", "0,25"}, {"decimal", ","}}}}},
      {"Nom;Montant\nA;1 234,50\nB;12,00\nC;1\u202f000,00\nD;2\u00a0000\n",
       {{"import.numberMarks",
         {{"column", "Montant"}, {"sample", "1 234,50"}, {"reads", "1234.50"}, {"decimal", ","}}}}},
      {"Name;Betrag\nA;1'234.50\nB;12\n",
       {{"import.numberMarks",
         {{"column", "Betrag"}, {"sample", "1'234.50"}, {"reads", "1234.50"}, {"decimal", "."}}}}},
      {"Item;Qty\nPen;0,250\nPad;1,000\n",
       {{"import.decimalCommaText", {{"column", "Qty"}, {"sample", "0,250"}, {"decimal", ","}}}}},
      // Words, dates and codes with marks in them are no numbers.
      {"Ort;Datum;Code\nRom;12.03.2024;1,2,3\nOslo;1.2.2024;555 1234\n", {}},
  };
  for (const Case& c : cases) {
    const SourcePreview p = preview(c.file);
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> said;
    for (const Remark& r : p.remarks) said.push_back({r.said.key, {r.said.params.begin(), r.said.params.end()}});
    EXPECT_EQ(said, c.said) << c.file;
  }
}

// The mark a person chooses reads the file's numbers as the remark showed them: "," before the
// decimals takes the "." and spaces between thousands off, "." the ","; cells that are no number so
// written (words, dates, English decimals under ",") stay as they are.
TEST_F(CsvSource, NumbersAreReadWithTheDecimalMarkChosen) {
  struct Case {
    std::string file;
    std::string mark;
    std::vector<std::string> amounts;  // the second column's samples, as read
  };
  const Case cases[] = {
      {"Prezzo;Importo\nA;1.199,99\nB;80000000,00\nC;-1.234,567\nD;1 000,5\n",
       ",",
       {"1199.99", "80000000.00", "-1234.567", "1000.5"}},
      {"Item,Amount\nPen,\"1,234.56\"\nPad,\"1,000\"\nBox,12.5\n", ".", {"1234.56", "1000", "12.5"}},
      {"Ort;Datum\nRom;12.03.2024\nOslo;1.5\n", ",", {"12.03.2024", "1.5"}},
  };
  for (const Case& c : cases) {
    ReadOptions options;
    options.decimal_mark = c.mark;
    const SourcePreview p = preview(c.file, options);
    ASSERT_EQ(p.fields.size(), 2u) << c.file;
    EXPECT_EQ(p.fields[1].samples, c.amounts) << c.file;
    EXPECT_EQ(p.remarks, std::vector<Remark>{}) << c.file;
  }
  ReadOptions comma;
  comma.decimal_mark = ",";
  const DelimitedSource source = settle("Name;Betrag\nA;1.199,99\nB;0,5\n", comma);
  const SourcePreview p = preview("Name;Betrag\nA;1.199,99\nB;0,5\n", comma);
  EXPECT_EQ(p.fields[1].field_type, core::value::FieldType(core::value::field_type::Decimal{2, {}}));
  auto values = read_csv_values(source, {core::value::field_type::Text{}, p.fields[1].field_type});
  ASSERT_TRUE(values);
  ASSERT_EQ(values->rows.size(), 2u);
  EXPECT_EQ(values->rows[0][1], core::value::Value::decimal("1199.99"));
  EXPECT_EQ(values->rows[1][1], core::value::Value::decimal("0.50"));
}

// A first row of data whose number is written with marks is data: the columns are numbered and
// the preview says so, and tells the marks.
TEST_F(CsvSource, AFirstRowOfMarkedNumbersIsData) {
  const SourcePreview p = preview("\"100,000.00\",Pens\n\"2,500.00\",Pads\n");
  ASSERT_EQ(p.fields.size(), 2u);
  EXPECT_EQ(p.fields[0].source_name, "Column 1");
  EXPECT_EQ(p.fields[0].samples, (std::vector<std::string>{"100,000.00", "2,500.00"}));
  EXPECT_NE(std::find_if(p.warnings.begin(), p.warnings.end(),
                         [](const std::string& w) { return w.starts_with("The first row looks like data"); }),
            p.warnings.end());
  ASSERT_EQ(p.remarks.size(), 1u);
  EXPECT_EQ(p.remarks[0].said.key, "import.numberMarks");
}

// Files in byte-wide code pages of the Latin alphabets, written with Python's codecs, read in the
// page whose letters their language writes, with the next likeliest offered; the letters are the
// ones Python decodes from those bytes in that page.
TEST_F(CsvSource, AByteWideFileIsReadInThePageItsLanguageWrites) {
  struct Case {
    const char* language;
    std::string bytes;
    std::string encoding;
    std::string second_name;  // the second column's name, as read
  };
  // Italian the guesser alone takes for ISO-8859-13, and for ISO-8859-3.
  std::string units = "Provincia;Unit\xe0 locale;Attivit\xe0\n";
  for (int i = 0; i < 30; ++i) units += "Roma;Unit\xe0 " + std::to_string(i) + ";Attivit\xe0 commerciale\n";
  const Case cases[] = {
      {"Italian in cp1252, many a unit", units, "windows-1252", "Unit\u00e0 locale"},
      {"Italian in cp1252, a few lines", "Unit\xe0;Qt\xe0\nUnit\xe0;1\nUnit\xe0;2\n", "windows-1252", "Qt\u00e0"},
      {"Italian in cp1252",
       "Comune;Unit\xe0;Attivit\xe0;Citt\xe0\nMilano;1;Caff\xe8;S\xec\nTorino;2;Universit\xe0;Pi\xf9\n"
       "Napoli;3;Perch\xe9;Cos\xec\n",
       "windows-1252", "Unit\u00e0"},
      {"Czech in cp1250",
       "Jm\xe9no;M\xecsto\nP\xf8\xedli\x9a;\x9elu\x9dou\xe8k\xfd\nk\xf9\xf2;\xfap\xecl \xef\xe1"
       "belsk\xe9 \xf3"
       "dy\n",
       "windows-1250", "M\u011bsto"},
      {"Polish in ISO-8859-2",
       "Imi\xea;Miasto\nZa\xbf\xf3\xb3\xe6;g\xea\xb6l\xb1 ja\xbc\xf1\n\xa3\xf3"
       "d\xbc;Krak\xf3w\n",
       "ISO-8859-2", "Miasto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const SourcePreview p = preview(c.bytes);
    EXPECT_EQ(p.encoding, c.encoding);
    EXPECT_TRUE(p.encoding_inferred);
    ASSERT_GE(p.fields.size(), 2u);
    EXPECT_EQ(p.fields[1].source_name, c.second_name);
    ASSERT_TRUE(p.encoding_other);
    EXPECT_NE(*p.encoding_other, c.encoding);
  }
  // Nothing is offered for UTF-8, for a file a mark names, or for an encoding chosen.
  EXPECT_FALSE(preview("Name;Stadt\nK\xC3\xB6ln;1\n").encoding_other);
  EXPECT_FALSE(preview("\xEF\xBB\xBFName;Stadt\nK\xC3\xB6ln;1\n").encoding_other);
  ReadOptions chosen;
  chosen.encoding = "windows-1252";
  EXPECT_FALSE(preview("Name;Stadt\nK\xF6ln;1\n", chosen).encoding_other);
}

// UTF-32 with or without its mark and UTF-16 without one, laid out by hand from the code points
// as the Unicode standard lays them: the letters come through, not NULs between them.
TEST_F(CsvSource, WideEncodingsAreToldByTheirBytes) {
  const std::u32string text = U"Name;Qty\n\u00C4pfel;3\nBirne;12\n\u00DCber \u20AC;1\n";
  const auto laid_out = [&](int width, bool little, bool mark) {
    std::u32string all = mark ? U"\uFEFF" + text : text;
    std::string out;
    for (const char32_t c : all) {
      for (int i = 0; i < width; ++i) {
        const int shift = 8 * (little ? i : width - 1 - i);
        out += static_cast<char>((static_cast<std::uint32_t>(c) >> shift) & 0xFF);
      }
    }
    return out;
  };
  struct Case {
    std::string bytes;
    std::string encoding;
  };
  const std::vector<Case> cases{
      {laid_out(4, true, true), "UTF-32LE"},  {laid_out(4, false, true), "UTF-32BE"},
      {laid_out(4, true, false), "UTF-32LE"}, {laid_out(4, false, false), "UTF-32BE"},
      {laid_out(2, true, false), "UTF-16LE"}, {laid_out(2, false, false), "UTF-16BE"},
      {laid_out(2, true, true), "UTF-16LE"},
  };
  for (const Case& c : cases) {
    const SourcePreview p = preview(c.bytes);
    EXPECT_EQ(p.encoding, c.encoding);
    ASSERT_EQ(p.fields.size(), 2u) << c.encoding;
    EXPECT_EQ(p.fields[0].source_name, "Name") << c.encoding;
    EXPECT_EQ(p.fields[0].samples, (std::vector<std::string>{"\xC3\x84pfel", "Birne",
                                                             "\xC3\x9C"
                                                             "ber \xE2\x82\xAC"}))
        << c.encoding;
    EXPECT_EQ(p.fields[1].samples, (std::vector<std::string>{"3", "12", "1"})) << c.encoding;
    const std::vector<core::value::FieldType> types{core::value::field_type::Text{},
                                                    core::value::field_type::Integer{}};
    auto values = read_csv_values(settle(c.bytes), types);
    ASSERT_TRUE(values) << c.encoding;
    ASSERT_EQ(values->rows.size(), 3u) << c.encoding;
    EXPECT_EQ(values->rows[2][0], core::value::Value::text("\xC3\x9C"
                                                           "ber \xE2\x82\xAC"))
        << c.encoding;
  }
  // A byte-wide file with no zero byte is not taken for one.
  EXPECT_FALSE(settle("Name;Qty\nM\xFCller;3\n").encoding.name.starts_with("UTF"));
}

// The columns Python's csv module reads with delimiter ";" from a file whose quoted heading holds a
// line break: three, the second named "Amount", a line break and "in EUR".
TEST_F(CsvSource, AQuotedHeadingOverTwoLinesKeepsTheColumns) {
  const SourcePreview p = preview("\"Name\";\"Amount\r\nin EUR\";\"Town\"\r\nAnn;3;Oslo\r\nBob;4;Rome\r\n");
  ASSERT_EQ(p.fields.size(), 3u);
  EXPECT_EQ(p.fields[1].source_name, "Amount\r\nin EUR");
  EXPECT_EQ(p.fields[2].samples, (std::vector<std::string>{"Oslo", "Rome"}));
}

TEST_F(CsvSource, GuessesTheHeaderRow) {
  EXPECT_TRUE(guess_header("Name,Amount\n1,2\n", ','));
  EXPECT_FALSE(guess_header("\"100,000.00\",Pens\n", ','));
  EXPECT_FALSE(guess_header("Pens;-1.199,99\n", ';'));
  EXPECT_TRUE(guess_header("Total 1,000s;Name\n", ';'));
  EXPECT_FALSE(guess_header("Pens,12\n", ','));
  EXPECT_FALSE(guess_header(" -1e5 ,x\n", ','));
  EXPECT_FALSE(guess_header("NaN,x\n", ','));
  EXPECT_TRUE(guess_header("", ','));
}

TEST_F(CsvSource, TheDelimiterOptionTakesTabAndAsciiOnly) {
  const std::string text = "a;b\n1;2\n";
  const std::pair<std::string, char> cases[] = {
      {"\\t", '\t'},
      {"\t", '\t'},
      {",", ','},
      {"ab", ';'},
      {"", ';'},
      // A character beyond ASCII would split on its first byte; the guess stays instead.
      {"\xC2\xA7", ';'},
      {"é", ';'},
  };
  for (const auto& [given, delimiter] : cases) {
    ReadOptions options;
    options.delimiter = given;
    EXPECT_EQ(settle(text, options).delimiter, delimiter) << given;
  }
}

TEST_F(CsvSource, EncodingsFromMarksGuessesAndLabels) {
  // A byte-order mark decides the encoding, which the preview reports as not guessed.
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("a\0,\0b\0\n\0001\0,\0\xE9\0\n\0", 16);
  const auto marked = settle(utf16);
  EXPECT_EQ(marked.encoding.name, "UTF-16LE");
  EXPECT_FALSE(marked.encoding_inferred);
  const auto p = preview(utf16);
  EXPECT_EQ(p.encoding, "UTF-16LE");
  ASSERT_EQ(p.fields.size(), 2u);
  EXPECT_EQ(p.fields[1].samples, std::vector<std::string>{"\xC3\xA9"});

  const auto bom8 = settle("\xEF\xBB\xBFName\nx\n");
  EXPECT_EQ(bom8.encoding.name, "UTF-8");
  EXPECT_FALSE(bom8.encoding_inferred);

  const auto latin = preview(
      "Name;Stadt\nM\xFCller;K\xF6ln\nS\xE9"
      "bastien;Z\xFCrich\n");
  EXPECT_TRUE(latin.encoding_inferred);
  EXPECT_EQ(latin.encoding, "windows-1252");
  EXPECT_EQ(latin.fields[0].samples[0], "M\xC3\xBCller");
  ASSERT_FALSE(latin.warnings.empty());
  EXPECT_EQ(latin.warnings[0],
            "This file is not valid UTF-8, so it was read as windows-1252. Check the sample values "
            "below for accented characters before importing.");

  const std::pair<std::string, std::string> labels[] = {
      {"cp437", "IBM437"},
      {" IBM-865 ", "IBM865"},
      {"850", "IBM850"},
      {"ibm 852", "IBM852"},
      {"windows-1250", "windows-1250"},
      {"CP1252", "windows-1252"},
      {"latin1", "windows-1252"},
      {"utf8", "UTF-8"},
      {"Shift_JIS", "Shift_JIS"},
      {"866", "IBM866"},
  };
  for (const auto& [label, name] : labels) {
    ReadOptions options;
    options.encoding = label;
    const auto chosen = settle("a\n", options);
    EXPECT_EQ(chosen.encoding.name, name) << label;
    EXPECT_FALSE(chosen.encoding_inferred);
  }
  ReadOptions unknown;
  unknown.encoding = "klingon";
  auto refused = settle_csv_source(write("k.csv", "a\n"), unknown);
  ASSERT_FALSE(refused);
  EXPECT_EQ(import_error_text(refused.error()),
            "'klingon' is not an encoding a file can be read in here; choose another.");
}

TEST_F(CsvSource, DosCodePagesDecodeTheirUpperHalf) {
  ReadOptions options;
  options.encoding = "IBM850";
  const auto p = preview("Name\n\x81\x94\x84\n", options);  // ü ö ä in code page 850
  EXPECT_EQ(p.fields[0].samples[0], "\xC3\xBC\xC3\xB6\xC3\xA4");
}

TEST_F(CsvSource, PreviewsColumnsSamplesAndWarnings) {
  const auto only = preview("x,y\n");
  ASSERT_EQ(only.fields.size(), 2u);
  EXPECT_EQ(only.fields[0].source_name, "x");
  EXPECT_EQ(only.rows, 0u);
  EXPECT_TRUE(only.warnings.empty());

  const auto numbered = preview("2024,Pens\n");
  EXPECT_EQ(numbered.fields[0].source_name, "Column 1");
  EXPECT_EQ(numbered.fields[1].source_name, "Column 2");
  EXPECT_EQ(numbered.warnings,
            std::vector<std::string>{"The first row looks like data rather than column names, so "
                                     "columns have been numbered. Set a header row if that is wrong."});

  const auto ragged = preview("a,b,c\n1,2\n3,4,5,6\n");
  ASSERT_EQ(ragged.fields.size(), 4u);
  EXPECT_EQ(ragged.fields[3].source_name, "Column 4");
  EXPECT_EQ(ragged.fields[2].samples, (std::vector<std::string>{"\u2014", "5"}));
  EXPECT_EQ(
      ragged.warnings,
      std::vector<std::string>{"1 row has fewer values than there are columns; the missing ones will be left empty."});
  // Only rows that end early are short; a value that is there but empty is a value.
  const std::string two_short = "2 rows have fewer values than there are columns; the missing ones will be left empty.";
  const std::vector<std::pair<std::string, std::vector<std::string>>> short_cases = {
      {"a,b,c\n1,2\n3\n4,5,6\n", {two_short}},
      {"a,b\n1,\n,2\n3,4\n", {}},
      {"a,b\n1,\n, \n", {}},
      {"a,b,c\n1,2\n", {}},   // the only data row
      {"a\n1,2\n3,4\n", {}},  // the header is the short one: its missing name is numbered
  };
  for (const auto& [text, warnings] : short_cases) EXPECT_EQ(preview(text).warnings, warnings) << text;

  const auto years = preview("Year,Amount\n2019,12.50\n2024,3\n");
  EXPECT_FALSE(years.fields[0].shown.separator);
  EXPECT_TRUE(years.fields[1].shown.separator);
  EXPECT_EQ(years.fields[1].source_type, "number with 2 decimal place(s)");
  EXPECT_EQ(years.suggested_name, "data");
}

TEST_F(CsvSource, ReadsTypedValuesAndCountsWhatDidNotConvert) {
  const auto source = settle("Name,Qty\nPens,12\n  Ink  ,lots\nTape,\n");
  auto values = read_csv_values(source, {core::value::field_type::Text{}, core::value::field_type::Integer{}});
  ASSERT_TRUE(values);
  ASSERT_EQ(values->rows.size(), 3u);
  EXPECT_EQ(values->rows[1][0], core::value::Value::text("Ink"));
  EXPECT_EQ(values->rows[0][1], core::value::Value::integer(12));
  EXPECT_TRUE(values->rows[1][1].is_null());
  EXPECT_TRUE(values->rows[2][1].is_null());
  EXPECT_EQ(values->emptied, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(values->emptied_cells, (std::set<std::pair<std::size_t, std::size_t>>{{1, 1}}));
  EXPECT_EQ(values->row_numbers, (std::vector<std::uint64_t>{2, 3, 4}));

  auto grew = read_csv_values(
      source, {core::value::field_type::Text{}, core::value::field_type::Text{}, core::value::field_type::Text{}});
  ASSERT_FALSE(grew);
  EXPECT_EQ(import_error_text(grew.error()),
            "The file has 2 columns now and had 3 when it was opened — open it again.");
}

// A file several times longer than one read of it: every row, value and line number comes through
// whole, whatever falls on the edge of a read (a CR LF, a quoted line break, a character of two bytes).
TEST_F(CsvSource, AFileLongerThanAReadComesThroughWhole) {
  // Latin-1 text, written in each encoding below; 0xE9 is é.
  std::string latin = "No,Name,Note\r\n";
  std::vector<std::uint64_t> lines;
  std::uint64_t line = 2;
  constexpr int rows = 60000;
  for (int i = 0; i < rows; ++i) {
    lines.push_back(line);
    latin += std::to_string(i) +
             ",Ren\xE9"
             "e " +
             std::to_string(i) + ",";
    if (i % 97 == 0) {
      latin += "\"two\r\nlines, \"\"quoted\"\"\"";
      ++line;
    } else {
      latin += "plain";
    }
    latin += "\r\n";
    ++line;
  }
  const auto utf8_of = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        out += c;
      } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return out;
  };
  std::string utf16 = "\xFF\xFE";
  for (const char c : latin) {
    utf16 += c;
    utf16 += '\0';
  }
  struct Case {
    std::string label;
    std::string bytes;
    ReadOptions options;
  };
  const Case cases[] = {
      {"UTF-8", utf8_of(latin), {}},
      {"UTF-16LE with its mark", utf16, {}},
      {"windows-1252", latin, ReadOptions{std::nullopt, std::nullopt, "windows-1252", std::nullopt, std::nullopt}},
  };
  const std::vector<core::value::FieldType> texts(3, core::value::field_type::Text{});
  for (const auto& c : cases) {
    ASSERT_GT(c.bytes.size(), std::size_t{1} << 20) << c.label;
    auto values = read_csv_values(settle(c.bytes, c.options), texts);
    ASSERT_TRUE(values) << c.label << ": " << import_error_text(values.error());
    ASSERT_EQ(values->rows.size(), static_cast<std::size_t>(rows)) << c.label;
    EXPECT_EQ(values->row_numbers, lines) << c.label;
    for (const int i : {0, 1, 9797, rows - 1}) {
      const auto& row = values->rows[static_cast<std::size_t>(i)];
      EXPECT_EQ(row[1], core::value::Value::text("Ren\xC3\xA9"
                                                 "e " +
                                                 std::to_string(i)))
          << c.label;
      EXPECT_EQ(row[2], core::value::Value::text(i % 97 == 0 ? "two\r\nlines, \"quoted\"" : "plain")) << c.label;
    }
    EXPECT_EQ(values->emptied, (std::vector<std::uint64_t>{0, 0, 0})) << c.label;
  }
}

// A file of one endless line (no line breaks, or a quote never closed) is refused in words once a
// record runs past most_csv_record_bytes, and one of more values than a table could take once it
// has read that many: neither is held whole, nor split into a string for each of its values.
TEST_F(CsvSource, AnEndlessOrTooWideLineIsRefusedInWords) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string_view words;
  };
  const std::string head = "Name;Town\nAnn;Oslo\n";
  const std::string endless(most_csv_record_bytes + (1 << 20), 'x');
  const Case cases[] = {
      {"no line break", endless, "runs on past 64 MB"},
      {"a quote never closed", head + "\"" + endless, "runs on past 64 MB"},
      {"a million values", head + std::string(1'000'000, ';'), "holds more than 16384 values"},
  };
  // Told with a key of their own, so that the page says them in the person's language.
  const auto said_of = [](const ImportError& error) -> std::optional<core::value::Said> {
    const auto* engine = std::get_if<EngineError>(&error);
    const auto* invalid = engine ? std::get_if<core::value::command_error::Invalid>(&engine->error.kind) : nullptr;
    return invalid ? invalid->said : std::nullopt;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DelimitedSource source = settle(c.bytes, ReadOptions{";", true, std::nullopt, std::nullopt, std::nullopt});
    auto preview = preview_csv(source, 5);
    ASSERT_FALSE(preview);
    EXPECT_NE(import_error_text(preview.error()).find(c.words), std::string::npos)
        << import_error_text(preview.error());
    const auto said = said_of(preview.error());
    ASSERT_TRUE(said);
    EXPECT_EQ(said->key, c.words.starts_with("runs") ? "import.recordTooLong" : "import.recordTooWide");
    EXPECT_EQ(said->params.at("most"), c.words.starts_with("runs") ? "64" : "16384");
  }
  // Reading the rows meets the same limit.
  auto rows = read_csv_rows(
      settle(head + std::string(1'000'000, ';'), ReadOptions{";", true, std::nullopt, std::nullopt, std::nullopt}));
  ASSERT_FALSE(rows);
  EXPECT_EQ(import_error_text(rows.error()),
            "'data.csv' could not be read: line 3 holds more than 16384 values, more than a table could take. Check "
            "that the delimiter chosen is the one the file uses.");
  const auto said = said_of(rows.error());
  ASSERT_TRUE(said);
  EXPECT_EQ(said->key, "import.recordTooWide");
  EXPECT_EQ(said->params, (std::map<std::string, std::string>{{"file", "data.csv"}, {"line", "3"}, {"most", "16384"}}));
}

TEST_F(CsvSource, FilesThatCannotBeRead) {
  auto gone = settle_csv_source(folder / "missing.csv", {});
  ASSERT_FALSE(gone);
  EXPECT_EQ(import_error_text(gone.error()),
            "'missing.csv' is no longer where it was; check that it is still there and choose it again.");
  auto empty = read_csv_rows(settle(""));
  ASSERT_FALSE(empty);
  EXPECT_EQ(import_error_text(empty.error()), "the file has no rows");
}

// A quote that never closes takes the rest of the file into one value: the file is refused naming
// the line the quote opened on, whichever step reads it and however far into the file it stands.
// A backslash before a quote, as some exporters write, is a character like any other, and the
// quote after it closes the value, as other readers of delimited text read it.
TEST_F(CsvSource, AQuoteNeverClosedIsNamedByTheLineItOpensOn) {
  const std::string backslashed = "id,note\n1,\"pass sem1 _84:\\\"\n2,\"fine\"\n";
  auto read = read_csv_rows(settle(backslashed));
  ASSERT_TRUE(read) << import_error_text(read.error());
  ASSERT_EQ((*read)->rows.size(), 2u);
  EXPECT_EQ((*read)->rows[0], (std::vector<std::string>{"1", "pass sem1 _84:\\"}));
  EXPECT_EQ((*read)->rows[1], (std::vector<std::string>{"2", "fine"}));

  // Lines counted past the first piece read (1 MiB) still count from the top of the file.
  std::string far = "id,note\n";
  while (far.size() < (std::size_t{3} << 20)) far += "1,plain\n";
  const auto far_line = static_cast<std::uint64_t>(std::count(far.begin(), far.end(), '\n')) + 1;
  const struct {
    std::string file;
    std::uint64_t line;
  } cases[] = {
      {"a\n\"b\n", 2},
      // The backslashed quote closes its value; the next quote opens one that never closes.
      {"id,note\r\n1,\"pass sem1 _84:\\\"\r\n2,\"left\r\nopen\r\n3,x\r\n", 3},
      {"\"id\",\"note\"\n1,\"two\nlines\"\n2,\"open", 4},
      {far + "2,\"open\n3,x\n", far_line},
  };
  for (const auto& c : cases) {
    const std::string words =
        "'data.csv' could not be read: the quoted value that begins on line " + std::to_string(c.line) +
        " is never closed, so everything after it would be one value. Close that quote, or write a quote inside a "
        "value as two (\"\"), and choose the file again.";
    const DelimitedSource source = settle(c.file);
    auto rows = read_csv_rows(source);
    ASSERT_FALSE(rows) << c.line;
    EXPECT_EQ(import_error_text(rows.error()), words);
    const auto* engine = std::get_if<EngineError>(&rows.error());
    ASSERT_NE(engine, nullptr);
    const auto& invalid = std::get<core::value::command_error::Invalid>(engine->error.kind);
    ASSERT_TRUE(invalid.said);
    EXPECT_EQ(invalid.said->key, "import.quoteNeverClosed");
    auto preview = preview_csv(source, 5);
    ASSERT_FALSE(preview);
    EXPECT_EQ(import_error_text(preview.error()), words);
  }
}

}  // namespace csv_source_test
}  // namespace velk::import
