// Access tables read in place from the shared fixtures, against what mdbtools' mdb-export and
// mdb-schema print for them, and the column and value rules on hand-made definitions.
#include "import/access/access_source.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/db/temp_folder_testing.hpp"
#include "core/value/convert/value_text.hpp"
#include "import/access/access_reader.hpp"
#include "import/sheet/shown_cell_testing.hpp"

namespace velk::import {
namespace access_source_test {

namespace ft = core::value::field_type;
using Kind = SheetCell::Kind;

std::filesystem::path shared(const std::string& name) {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / ".." / "shared" / "fixtures" / "access" / name;
}

using testing::shown;

TEST(SharedAccessFiles, TablesColumnsAndValuesAsMdbtoolsPrintsThem) {
  // mdb-tables: Table1 to Table4 in both. mdb-schema for Table1: A Text (50), B Text (100), C Byte,
  // D Integer, E Long Integer, F Double, G DateTime, H Currency, I Boolean. mdb-export prints its two
  // rows (in file order, which differs between the two files):
  //   "a","b",0,0,0,0,"1981-12-12 00:00:00",0.0000,0
  //   "abcdefg","hijklmnop",2,222,333333333,444.555,"1974-09-21 00:00:00",3.5000,1
  const std::vector<std::string> a = {"T a", "T b", "I 0", "I 0", "I 0", "I 0", "D 1981-12-12", "X 0", "N"};
  const std::vector<std::string> b = {"T abcdefg", "T hijklmnop",  "I 2",   "I 222", "I 333333333",
                                      "F 444.555", "D 1974-09-21", "X 3.5", "Y"};
  for (const std::string file : {"testV2007.accdb", "testV2003.mdb"}) {
    auto source = open_access_source(shared(file), {});
    ASSERT_TRUE(source) << file << ": " << import_error_text(source.error());
    EXPECT_EQ(source->tables, (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"})) << file;
    EXPECT_TRUE(source->linked.empty());

    auto preview = preview_access(*source, 5);
    ASSERT_TRUE(preview) << file << ": " << import_error_text(preview.error());
    EXPECT_EQ(preview->part, "Table1");
    EXPECT_EQ(preview->suggested_name, "Table1");
    EXPECT_EQ(preview->rows, 2u);
    EXPECT_EQ(preview->encoding, "UTF-16");
    EXPECT_TRUE(preview->warnings.empty());
    std::vector<std::string> types;
    std::vector<core::value::FieldType> kinds;
    std::vector<bool> money;
    for (const auto& f : preview->fields) {
      types.push_back(f.source_type);
      kinds.push_back(f.field_type);
      money.push_back(f.money);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"Short Text (50)", "Short Text (100)", "Byte", "Integer", "Long Integer",
                                               "Double", "Date/Time", "Currency", "Yes/No"}))
        << file;
    EXPECT_EQ(kinds, (std::vector<core::value::FieldType>{ft::Text{50}, ft::Text{100}, ft::Integer{}, ft::Integer{},
                                                          ft::Integer{}, ft::Number{}, ft::Date{}, ft::Decimal{4, {}},
                                                          ft::Boolean{}}));
    EXPECT_EQ(money, (std::vector<bool>{false, false, false, false, false, false, false, true, false}));

    auto rows = read_access(*source, kinds);
    ASSERT_TRUE(rows) << import_error_text(rows.error());
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(rows->row_numbers, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(rows->emptied, std::vector<std::uint64_t>(9, 0));
    std::vector<std::vector<std::string>> samples(2);
    for (const auto& f : preview->fields)
      for (std::size_t r = 0; r < 2; ++r) samples[r].push_back(f.samples[r]);
    const bool a_first = samples[0][0] == "a";
    const auto sample_of = [](const std::vector<std::string>& cells) {
      std::vector<std::string> out;
      for (const auto& c : cells) out.push_back(c == "Y" ? "true" : c == "N" ? "false" : c.substr(2));
      return out;
    };
    EXPECT_EQ(samples[0], sample_of(a_first ? a : b)) << file;
    EXPECT_EQ(samples[1], sample_of(a_first ? b : a)) << file;

    // Table4 (mdb-schema: name Text (50), data Replication ID) is empty: a date column would be a date.
    source->part = "Table4";
    auto four = preview_access(*source, 5);
    ASSERT_TRUE(four) << import_error_text(four.error());
    EXPECT_EQ(four->rows, 0u);
    ASSERT_EQ(four->fields.size(), 2u);
    EXPECT_EQ(four->fields[1].source_type, "Replication ID");
    EXPECT_EQ(four->fields[1].field_type, core::value::FieldType{ft::Text{38}});

    source->part = "MSysObjects";
    auto system = preview_access(*source, 5);
    ASSERT_FALSE(system);
    EXPECT_EQ(import_error_text(system.error()),
              "There is no table called 'MSysObjects' in this file; its tables are 'Table1', 'Table2', 'Table3' and "
              "'Table4'.");

    source->part = "Table1";
    auto grew = read_access(*source, {ft::Text{}});
    ASSERT_FALSE(grew);
    EXPECT_EQ(import_error_text(grew.error()),
              "The file has 9 columns now and had 1 when it was opened — open it again.");
  }
}

TEST(SharedAccessFiles, TextsPastTheBasicPlaneComeThroughWhole) {
  // Table1's texts of the second row with emoji put in their bytes, the length of each kept: in
  // column A the single-byte form of "abcdefg" switched to two-byte units for U+1F60A and back for
  // "g", and in column B the UTF-16 units of "hijklmnop" given U+1F600 after the "h". The JavaScript
  // reader mdb-reader 3.2 reads the patched files as "😊g" and "h😀klmnop"; mdb-export prints "??".
  const auto patched = [](std::string bytes) {
    const std::string single =
        "\xFF\xFE"
        "abcdefg";
    const std::string smile("\xFF\xFE\x00\x3D\xD8\x0A\xDE\x00g", 9);
    const std::string units = std::string("h\0i\0j\0k\0l\0m\0n\0o\0p\0", 18);
    const std::string grin = std::string(
        "h\0\x3D\xD8\x00\xDE"
        "k\0l\0m\0n\0o\0p\0",
        18);
    const auto a = bytes.find(single);
    const auto b = bytes.find(units);
    if (a == std::string::npos || b == std::string::npos) return std::string();
    bytes.replace(a, single.size(), smile);
    bytes.replace(b, units.size(), grin);
    return bytes;
  };
  for (const std::string file : {"testV2007.accdb", "testV2003.mdb"}) {
    std::ifstream in(shared(file), std::ios::binary);
    const std::string bytes =
        patched(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ASSERT_FALSE(bytes.empty()) << file;
    auto database = AccessFile::open_bytes(bytes);
    ASSERT_TRUE(database) << file << ": " << import_error_text(database.error());
    auto table = database->read_table("Table1");
    ASSERT_TRUE(table) << file << ": " << import_error_text(table.error());
    std::vector<std::vector<std::string>> texts;
    for (const auto& row : table->rows) {
      texts.emplace_back();
      for (std::size_t c = 0; c < 2; ++c) {
        const auto* text = std::get_if<access_value::Text>(&row[c]);
        texts.back().push_back(text ? text->value : "(no text)");
      }
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::vector<std::string>>{{"a", "b"}, {"\U0001F60Ag", "h\U0001F600klmnop"}})) << file;
  }
}

TEST(SharedAccessFiles, TextsAndFloatsComeInAsStored) {
  // Table1's second row with "abcdefg" stored as "abcd" and three spaces, and 444.555 in the Double
  // column F as the largest Single, 2^128 - 2^104 (bytes FF FF 7F 7F as a float, what Python's struct
  // packs). mdb-export prints the patched row as "abcd   " and 3.402823466385289e+38.
  std::ifstream in(shared("testV2003.mdb"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const double largest_single = std::ldexp(1.0, 128) - std::ldexp(1.0, 104);
  ASSERT_EQ(static_cast<double>(std::numeric_limits<float>::max()), largest_single);
  const auto replace = [&](const std::string& from, const std::string& to) {
    const auto at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), to);
  };
  const auto le_bytes = [](double x) {
    std::string out(sizeof x, '\0');
    std::memcpy(out.data(), &x, sizeof x);
    return out;
  };
  replace(
      "\xFF\xFE"
      "abcdefg",
      "\xFF\xFE"
      "abcd   ");
  replace(le_bytes(444.555), le_bytes(largest_single));
  core::testing::TestFolder folder;
  const auto path = folder / "stored.mdb";
  std::ofstream(path, std::ios::binary) << bytes;
  auto source = open_access_source(path, {});
  ASSERT_TRUE(source) << import_error_text(source.error());
  auto preview = preview_access(*source, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  std::vector<core::value::FieldType> types;
  for (const auto& field : preview->fields) types.push_back(field.field_type);
  auto rows = read_access(*source, types);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  bool found = false;
  for (const auto& row : rows->rows) {
    if (row[1] != core::value::Value::text("hijklmnop")) continue;
    found = true;
    EXPECT_EQ(row[0], core::value::Value::text("abcd   "));
    EXPECT_EQ(row[5], core::value::Value::number(largest_single));
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(rows->emptied, std::vector<std::uint64_t>(types.size(), 0));
}

TEST(AccessColumns, AStoredTextKeepsItsSpacesWhereItsFieldTakesItWhole) {
  const std::vector<SheetCell> cells = {
      convert_access_value(access_value::Text{"  Bo  "}), convert_access_value(access_value::Text{"  Bo  "}),
      convert_access_value(access_value::Text{" 12 "}), convert_access_value(access_value::Text{"   "})};
  const std::vector<core::value::FieldType> types = {ft::Text{10}, ft::Text{3}, ft::Integer{}, ft::Text{10}};
  RowCollector all;
  RowBatcher out(types.size(), all.sink());
  const auto values = access_typed_row(cells, types, out);
  // A field too short for the spaces takes the letters, as the workbooks' reading gives them.
  EXPECT_EQ(values, (std::vector<core::value::Value>{core::value::Value::text("  Bo  "), core::value::Value::text("Bo"),
                                                     core::value::Value::integer(12), core::value::Value::null()}));
}

TEST(AccessColumns, ReplicationIdsInTheirCanonicalForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // As libmdb writes it, the fourth and fifth groups run together.
      {"{8E39276A-BCA8-4AC4-891E49911D8438DD}", "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
      {"{8E39276A-BCA8-4AC4-891E-49911D8438DD}", "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
      {"{8E39276A-BCA8}", "{8E39276A-BCA8}"},
      {"not a guid 8E39276ABCA84AC4891E49911D8438DD", "not a guid 8E39276ABCA84AC4891E49911D8438DD"},
  };
  for (const auto& [given, canonical] : cases) EXPECT_EQ(canonical_guid(given), canonical) << given;
}

// Table1's Date/Time column G with its two day counts written over: 1981-12-12 as 0.5625, a time
// alone, and 1974-09-21 as 27293.75. mdb-export -T "%Y-%m-%d %H:%M:%S" prints the patched file's G
// as "1899-12-30 13:30:00" and "1974-09-21 18:00:00": the time alone comes in as that date-time.
TEST(SharedAccessFiles, ATimeAloneAmongDatesIsReadAsTheDateAccessCountsFrom) {
  const auto day_count = [](double days) { return std::string(reinterpret_cast<const char*>(&days), sizeof days); };
  std::ifstream in(shared("testV2007.accdb"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [was, now] : {std::pair{29932.0, 0.5625}, std::pair{27293.0, 27293.75}}) {
    const auto at = bytes.find(day_count(was));
    ASSERT_NE(at, std::string::npos) << was;
    bytes.replace(at, sizeof(double), day_count(now));
  }
  core::testing::TestFolder folder;
  const auto path = folder / "times.accdb";
  std::ofstream(path, std::ios::binary) << bytes;
  auto source = open_access_source(path, {});
  ASSERT_TRUE(source) << import_error_text(source.error());
  auto preview = preview_access(*source, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  ASSERT_EQ(preview->fields.size(), 9u);
  EXPECT_EQ(preview->fields[6].field_type, core::value::FieldType{ft::Timestamp{}});
  std::vector<core::value::FieldType> kinds;
  for (const auto& f : preview->fields) kinds.push_back(f.field_type);
  auto rows = read_access(*source, kinds);
  ASSERT_TRUE(rows) << import_error_text(rows.error());
  EXPECT_EQ(rows->emptied, std::vector<std::uint64_t>(9, 0));
  std::vector<std::string> times;
  for (const auto& row : rows->rows) times.push_back(core::value::value_text(row[6]));
  std::sort(times.begin(), times.end());
  EXPECT_EQ(times, (std::vector<std::string>{"1899-12-30 13:30:00", "1974-09-21 18:00:00"}));
}

// Table1's Currency column H written over as a Decimal whose entry holds precision 18 at its
// byte 11 and scale 0 at its byte 12, where mdb-reader reads them (Jet 4's 25-byte column entries
// of the table's definition page, after its index entries); mdb-schema prints the patched column as
// "Numeric (18, 0)". It is described as a Decimal (18, 0), a whole amount, not as a text with 18
// decimal places.
TEST(SharedAccessFiles, ADecimalsPrecisionAndScaleAreReadInTheirPlaces) {
  std::ifstream in(shared("testV2007.accdb"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::size_t page = 4096, entry = 25;
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  std::size_t h_entry = 0;
  for (std::size_t p = 0; p + page <= bytes.size() && !h_entry; p += page) {
    if (bytes[p] != 0x02 || bytes[p + 1] != 0x01 || u16(p + 45) != 9) continue;
    const std::size_t entries = p + 63 + static_cast<std::size_t>(u16(p + 51)) * 12;
    std::size_t name = entries + 9 * entry;
    std::string names;
    for (int c = 0; c < 9 && name + 4 <= p + page; ++c) {
      names += bytes[name + 2];
      name += 2 + static_cast<std::size_t>(u16(name));
    }
    if (names == "ABCDEFGHI") h_entry = entries + 7 * entry;
  }
  ASSERT_NE(h_entry, 0u) << "Table1's definition page";
  ASSERT_EQ(bytes[h_entry], static_cast<char>(access_type::currency));
  bytes[h_entry] = static_cast<char>(access_type::decimal);
  bytes[h_entry + 11] = 18;
  bytes[h_entry + 12] = 0;
  core::testing::TestFolder folder;
  const auto path = folder / "decimal.accdb";
  std::ofstream(path, std::ios::binary) << bytes;
  auto source = open_access_source(path, {});
  ASSERT_TRUE(source) << import_error_text(source.error());
  auto preview = preview_access(*source, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  ASSERT_EQ(preview->fields.size(), 9u);
  EXPECT_EQ(preview->fields[7].source_type, "Decimal (18, 0)");
  const core::value::FieldType whole_amount = ft::Decimal{0, {}};
  EXPECT_EQ(preview->fields[7].field_type, whole_amount);
  for (const auto& warning : preview->warnings) EXPECT_EQ(warning.find("decimal places"), std::string::npos) << warning;
}

// An extended date-time's stored bytes, with what the JavaScript reader mdb-reader gives for the
// same bytes in its own tests (and Python's date arithmetic for the last day).
TEST(AccessColumns, ExtendedDatesAsAccessStoresThem) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"0000000000000000000:0000000000000000000:7 ", "0001-01-01 00:00:00.0000000"},
      {"0000000000000365240:0000000452967891234:7 ", "1000-12-30 12:34:56.7891234"},
      {"0000000000000738153:0000000452967891234:7 ", "2021-12-30 12:34:56.7891234"},
      {"0000000000003287180:0000000452967891234:7 ", "9000-12-30 12:34:56.7891234"},
      {"0000000000003652058:0000000863999999999:7 ", "9999-12-31 23:59:59.9999999"},
      {"0000000000003652059:0000000000000000000:7 ", std::nullopt},  // past 9999
      {"0000000000000738153:0000000864000000000:7 ", std::nullopt},  // a whole day of ticks
      {"000000000000073815x:0000000452967891234:7 ", std::nullopt},
      {"0000000000000738153-0000000452967891234:7 ", std::nullopt},
      {"0000000000000738153:0000000452967891234:7", std::nullopt},  // one byte short
      {"9999999999999999999:9999999999999999999:7 ", std::nullopt},
  };
  for (const auto& [stored, text] : cases) EXPECT_EQ(extended_date_text(stored), text) << stored;
  // As the parent reads the text the reader sends: a date-time to the second.
  EXPECT_EQ(shown(convert_access_value(access_value::DateText{"2021-12-30 12:34:56.7891234"})),
            "D 2021-12-30 12:34:56");
}

// A calculated column's stored result as the format lays it out: 16 bytes, the result's size, the
// result ("Wayne, Bruce" in UTF-16, or Access's compressed form), 3 bytes. Any other size, or bytes
// too few for the form, are a plain value.
TEST(AccessColumns, ACalculatedResultIsTakenFromItsWrapping) {
  const auto wrapped = [](std::string result, std::uint32_t said) {
    std::string out(16, '\x01');
    for (int i = 0; i < 4; ++i) out += static_cast<char>((said >> (8 * i)) & 0xFF);
    return out + result + std::string(3, '\0');
  };
  std::string utf16;
  for (const char c : std::string("Wayne, Bruce")) utf16 += std::string{c, '\0'};
  const std::string compressed = "\xFF\xFEWayne, Bruce";
  EXPECT_EQ(calculated_result(wrapped(utf16, 24)), std::optional<std::string_view>(utf16));
  EXPECT_EQ(calculated_result(wrapped(compressed, 14)), std::optional<std::string_view>(compressed));
  EXPECT_EQ(calculated_result(wrapped("", 0)), std::optional<std::string_view>(""));
  EXPECT_EQ(calculated_result(wrapped(utf16, 23)), std::nullopt);
  EXPECT_EQ(calculated_result(wrapped(utf16, 25)), std::nullopt);
  EXPECT_EQ(calculated_result(utf16), std::nullopt);
  EXPECT_EQ(calculated_result(std::string(22, '\0')), std::nullopt);
}

// An empty file, and testV2007.accdb marked as saved encrypted: its header's key (at 0x3E, under
// the header's own RC4, so flipping stored bits sets it) no longer zero and an agile encryption
// (version 4.4) named at 0x299, where mdb-reader looks for both. Each is said for what it is, not
// as a list of tables that cannot be read; the file as it was still opens.
TEST(SharedAccessFiles, AnEmptyOrEncryptedFileIsSaidToBeSo) {
  std::ifstream in(shared("testV2007.accdb"), std::ios::binary);
  const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string locked = plain;
  locked[0x3E] = static_cast<char>(locked[0x3E] ^ 0x5A);
  locked[0x3F] = static_cast<char>(locked[0x3F] ^ 0x21);
  locked.replace(0x299, 6, std::string("\x04\x00\x04\x00\x04\x00", 6));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "access: the file is empty: it holds no database"},
      {locked,
       "access: the database is protected by a password (it is saved encrypted): open it in Access, remove "
       "the password, and import a copy saved without it"},
  };
  core::testing::TestFolder folder;
  for (const auto& [bytes, words] : cases) {
    const auto path = folder / "locked.accdb";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    auto opened = open_access_source(path, {});
    ASSERT_FALSE(opened) << words;
    EXPECT_EQ(import_error_text(opened.error()), words);
    auto from_bytes = AccessFile::open_bytes(bytes);
    ASSERT_FALSE(from_bytes) << words;
    EXPECT_EQ(import_error_text(from_bytes.error()), words);
  }
  EXPECT_TRUE(AccessFile::open_bytes(plain));
}

TEST(SharedAccessFiles, AFileThatIsNoDatabaseIsRefusedByTheReader) {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  const auto people =
      std::filesystem::path(source ? source : ".") / ".." / "shared" / "fixtures" / "dbf" / "people.dbf";
  auto opened = open_access_source(people, {});
  ASSERT_FALSE(opened);
  EXPECT_EQ(import_error_text(opened.error()).rfind("access: ", 0), 0u) << import_error_text(opened.error());

  // A folder, a pipe no one writes to (opening it must not wait for a writer) and a missing file.
  core::testing::TestFolder folder;
  const auto pipe = folder / "pipe.accdb";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& path : {folder.path(), pipe, folder / "missing.accdb"}) {
    auto refused = open_access_source(path, {});
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(import_error_text(refused.error()), "access: not an Access database, or damaged") << path;
  }
}

TEST(SharedAccessFiles, ACatalogThatHangsTheReaderIsRefusedInWords) {
  // The first property block of the good file's catalog with its first chunk's length set to 0:
  // libmdb steps from chunk to chunk by their lengths, so it never gets past that one.
  std::ifstream in(shared("testV2007.accdb"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto block = bytes.find(std::string("MR2\0", 4));
  ASSERT_NE(block, std::string::npos);
  bytes.replace(block + 4, 4, std::string(4, '\0'));
  core::testing::TestFolder folder;
  const auto path = folder / "damaged.accdb";
  std::ofstream(path, std::ios::binary) << bytes;

  IsolatedLimits quick;
  quick.time = std::chrono::seconds(3);
  auto file = AccessFile::open(path, quick);
  ASSERT_TRUE(file) << import_error_text(file.error());
  auto catalog = file->catalog();
  ASSERT_FALSE(catalog);
  EXPECT_EQ(import_error_text(catalog.error()),
            "access: this file could not be read; its reading took too long, so it may be damaged");
}

TEST(SharedAccessFiles, AFileThatCrashesTheReaderIsRefusedInWords) {
  // Made by the fuzzer from the first pages of testV2003.mdb, the pages the crash does not need
  // then zeroed: libmdb follows a null pointer to a table's usage map while it fetches the rows.
  const char* source = std::getenv("VELK_SOURCE_DIR");
  const auto path =
      std::filesystem::path(source ? source : ".") / "import" / "access" / "testdata" / "lost_usage_map.mdb";
  auto file = AccessFile::open(path);
  ASSERT_TRUE(file) << import_error_text(file.error());
  auto catalog = file->catalog();
  ASSERT_TRUE(catalog) << import_error_text(catalog.error());
  auto crashed = file->read_table("MSysACEs");
  ASSERT_FALSE(crashed);
  EXPECT_EQ(import_error_text(crashed.error()), "access: this file could not be read; it may be damaged");
  // The program lives on: the next question is answered, here with libmdb's own refusal.
  auto next = file->read_table("Table1");
  ASSERT_FALSE(next);
  EXPECT_EQ(import_error_text(next.error()), "access: the table Table1 cannot be read");
}

TEST(SharedAccessFiles, AMissingReaderProgramIsSaidAtOnce) {
  // With no reader to start, the file is refused in words as soon as it is opened, not after the
  // limit on time (which the refusal would then name).
  IsolatedLimits patient;
  patient.time = std::chrono::seconds(600);
  core::testing::TestFolder folder;
  auto file = AccessFile::open(shared("testV2003.mdb"), patient, folder / "velk-read-access");
  ASSERT_FALSE(file);
  EXPECT_EQ(import_error_text(file.error()),
            "access: this file could not be read: Velkora's Access reader (velk-read-access) is missing beside "
            "the program");
}

TEST(SharedAccessFiles, BytesInMemoryAreReadAsTheFileIs) {
  std::ifstream in(shared("testV2003.mdb"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto file = AccessFile::open_bytes(bytes);
  ASSERT_TRUE(file) << import_error_text(file.error());
  EXPECT_TRUE(file->stores_utf16());  // mdb-ver: JET4
  auto table = file->read_table("Table1");
  ASSERT_TRUE(table) << import_error_text(table.error());
  EXPECT_EQ(table->columns.size(), 9u);
  EXPECT_EQ(table->rows.size(), 2u);
}

// The stand-in reader beside the tests answers with generated rows, as the file it is handed says.
struct StandIn {
  core::testing::TestFolder folder;
  std::filesystem::path tables = folder / "tables.accdb";
  void describe(const std::string& text) const { std::ofstream(tables, std::ios::binary) << text; }
  ImportResult<AccessSource> open(const IsolatedLimits& limits = {}) const {
    auto file = AccessFile::open(
        tables, limits, std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velk-access-stand-in");
    if (!file) return std::unexpected(std::move(file.error()));
    auto catalog = file->catalog();
    if (!catalog) return std::unexpected(std::move(catalog.error()));
    AccessTables names = access_tables(*catalog);
    return AccessSource{tables, std::make_shared<const AccessFile>(std::move(*file)), std::move(names.own), {}, {},
                        nullptr};
  }
};

const std::vector<core::value::FieldType> stand_in_types = {ft::Integer{}, ft::Text{50}, ft::Decimal{4, {}}, ft::Date{},
                                                            ft::Memo{}};

TEST(StandInAccess, ALargeTableIsScannedOnceAndItsRowsSentInBatches) {
  StandIn reader;
  reader.describe("Orders 12001\n");
  auto source = reader.open();
  ASSERT_TRUE(source) << import_error_text(source.error());
  auto preview = preview_access(*source, 5);
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  EXPECT_EQ(preview->rows, 12001u);
  std::vector<core::value::FieldType> kinds;
  for (const auto& f : preview->fields) kinds.push_back(f.field_type);
  EXPECT_EQ(kinds, stand_in_types);
  ASSERT_EQ(preview->fields[1].samples.size(), 5u);
  EXPECT_EQ(preview->fields[1].samples[4], "Customer 0000005");

  // The rows go out batch by batch as they are read, numbered from 1, each as its column's type.
  std::vector<std::size_t> batches;
  std::vector<std::uint64_t> numbers;
  std::vector<core::value::Value> last;
  auto streamed = stream_access(*source, kinds, [&](SourceRows& batch) -> ImportResult<void> {
    batches.push_back(batch.rows.size());
    numbers.insert(numbers.end(), batch.row_numbers.begin(), batch.row_numbers.end());
    last = batch.rows.back();
    return {};
  });
  ASSERT_TRUE(streamed) << import_error_text(streamed.error());
  EXPECT_EQ(streamed->rows, 12001u);
  EXPECT_EQ(streamed->emptied, std::vector<std::uint64_t>(5, 0));
  EXPECT_EQ(batches, (std::vector<std::size_t>{5000, 5000, 2001}));
  ASSERT_EQ(numbers.size(), 12001u);
  EXPECT_EQ(numbers.front(), 1u);
  EXPECT_EQ(numbers.back(), 12001u);
  ASSERT_EQ(last.size(), 5u);
  EXPECT_EQ(last[0], core::value::Value::integer(12001));
  EXPECT_EQ(last[1], core::value::Value::text("Customer 0012001"));
}

// The scan read the table whole; the reading that sends its rows fails part-way, after a batch was
// handed on: the reading is refused in the reader's words, and the batch is the run's to undo.
TEST(StandInAccess, AReaderThatFailsAfterABatchWasHandedOnFailsTheReading) {
  struct Case {
    const char* ending;
    std::string words;
  };
  const std::vector<Case> cases = {
      {"killed", "access: this file could not be read; it may be damaged"},
      {"cut", "access: this file could not be read; it may be damaged"},
      {"damaged", "access: this file could not be read; it may be damaged"},
      {"refused", "access: a value of Note in Orders is longer than Velkora reads"},
      {"hangs", "access: this file could not be read; its reading took too long, so it may be damaged"},
  };
  for (const auto& c : cases) {
    // Only the reader that hangs waits out its limit; the others have all the time they need.
    IsolatedLimits quick;
    if (c.ending == std::string("hangs")) quick.time = std::chrono::seconds(3);
    StandIn reader;
    reader.describe("Orders 5600\n");
    auto source = reader.open(quick);
    ASSERT_TRUE(source) << import_error_text(source.error());
    ASSERT_TRUE(scan_access(*source)) << c.ending;
    reader.describe(std::string("Orders 5600 ") + c.ending + " 5300\n");
    std::vector<std::size_t> batches;
    auto streamed = stream_access(*source, stand_in_types, [&](SourceRows& batch) -> ImportResult<void> {
      batches.push_back(batch.rows.size());
      return {};
    });
    ASSERT_FALSE(streamed) << c.ending;
    EXPECT_EQ(import_error_text(streamed.error()), c.words) << c.ending;
    EXPECT_EQ(batches, std::vector<std::size_t>{5000}) << c.ending;

    // Read afresh, the scan itself fails the same way, before any row is handed on.
    StandIn again;
    again.describe(std::string("Orders 5600 ") + c.ending + " 5300\n");
    auto fresh = again.open(quick);
    ASSERT_TRUE(fresh) << import_error_text(fresh.error());
    auto preview = preview_access(*fresh, 5);
    ASSERT_FALSE(preview) << c.ending;
    EXPECT_EQ(import_error_text(preview.error()), c.words) << c.ending;
  }
}

TEST(AccessColumns, TypesInWordsAndTheFieldTypesProposed) {
  using namespace access_type;
  struct Case {
    AccessColumnDef column;
    bool access97;
    std::string words;
    std::optional<core::value::FieldType> kind;
  };
  const std::vector<Case> cases = {
      {{"N", long_integer, true, 4, 0, 0}, false, "AutoNumber", ft::Integer{}},
      {{"N", long_integer, false, 4, 0, 0}, false, "Long Integer", ft::Integer{}},
      {{"T", text, false, 100, 0, 0}, false, "Short Text (50)", ft::Text{50}},
      {{"T", text, false, 50, 0, 0}, true, "Short Text (50)", ft::Text{50}},
      {{"T", text, false, 0, 0, 0}, false, "Short Text (0)", ft::Text{1}},
      {{"D", decimal, false, 17, 18, 4}, false, "Decimal (18, 4)", ft::Decimal{4, {}}},
      {{"D", decimal, false, 17, 28, 12}, false, "Decimal (28, 12)", ft::Text{64}},
      {{"P", ole, false, 0, 0, 0}, false, "OLE Object", std::nullopt},
      {{"B", binary, false, 0, 0, 0}, false, "Binary", std::nullopt},
      {{"A", complex, false, 4, 0, 0}, false, "Attachment or multiple values", std::nullopt},
      {{"L", large_number, false, 8, 0, 0}, false, "Large Number", ft::Integer{}},
      {{"M", memo, false, 0, 0, 0}, false, "Long Text", ft::Memo{}},
      {{"S", single, false, 4, 0, 0}, false, "Single", ft::Number{}},
      {{"X", 0x42, false, 0, 0, 0}, false, "unknown type 66", std::nullopt},
  };
  for (const auto& c : cases) {
    const AccessColumn got = describe_access_column(c.column, {}, c.access97);
    EXPECT_EQ(got.source_type, c.words);
    EXPECT_EQ(got.kind, c.kind) << c.words;
  }
  EXPECT_TRUE(describe_access_column({"C", currency, false, 8, 0, 0}, {}, false).money);

  // A date column takes its kind from its values.
  const auto kind_of = [](std::vector<double> days) {
    AccessDates dates;
    for (const double d : days) dates.add(convert_access_value(access_value::DayCount{d}));
    return describe_access_column({"W", date_time, false, 8, 0, 0}, dates, false).kind;
  };
  EXPECT_EQ(kind_of({}), core::value::FieldType{ft::Date{}});
  EXPECT_EQ(kind_of({45000, 45001}), core::value::FieldType{ft::Date{}});
  EXPECT_EQ(kind_of({0.25, 0.5}), core::value::FieldType{ft::Time{}});
  EXPECT_EQ(kind_of({45000, 45000.5}), core::value::FieldType{ft::Timestamp{}});
}

TEST(AccessColumns, ValuesBecomeCells) {
  const std::vector<std::pair<AccessValue, std::string>> cases = {
      {access_value::DayCount{1.5}, "D 1899-12-31 12:00:00"},
      {access_value::DayCount{1.99999999}, "D 1900-01-01 00:00:00"},
      {access_value::DayCount{0.25}, "H 06:00:00"},
      {access_value::DayCount{45000.75}, "D 2023-03-15 18:00:00"},
      {access_value::DayCount{45000}, "D 2023-03-15"},
      {access_value::DateText{"2024-02-29 00:00:00.0000000"}, "D 2024-02-29"},
      {access_value::DateText{"2024-02-30 10:00:00"}, "T 2024-02-30 10:00:00"},
      {access_value::DateText{"2024-02-28"}, "D 2024-02-28"},
      {access_value::Binary{1024}, "E 1024 bytes"},
      {access_value::Text{"   "}, "-"},
      {access_value::Text{" Bo "}, "T  Bo "},
      {access_value::Amount{"12.500"}, "X 12.5"},
      {access_value::Amount{"-0.0000"}, "X 0"},
      {access_value::Floating{3.0}, "I 3"},
      {access_value::Floating{9007199254740992.0}, "F 9007199254740992"},
      {access_value::Floating{static_cast<double>(std::numeric_limits<float>::max())},
       "F 340282346638528859811704183484516925440"},  // 2^128 - 2^104 written out
      {access_value::Whole{-7}, "I -7"},
      {access_value::YesNo{true}, "Y"},
      {access_value::Null{}, "-"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(shown(convert_access_value(value)), expected) << expected;
}

TEST(AccessColumns, OwnAndLinkedTablesFromTheCatalog) {
  const std::vector<CatalogEntry> catalog = {
      {"orders", 1, 0},     {"Customers", 1, 0}, {"MSysObjects", 1, 0x80000002u},
      {"~TMP", 1, 0},       {"Hidden", 1, 0x2},  {"System", 1, 0x80000000u},
      {"Parts", 6, 0},      {"Items", 6, 0},     {"Form1", 0, 0},
      {"MSysLinked", 6, 0},
  };
  const AccessTables tables = access_tables(catalog);
  EXPECT_EQ(tables.own, (std::vector<std::string>{"Customers", "orders"}));
  EXPECT_EQ(tables.linked, (std::vector<std::string>{"Items", "Parts"}));
}

}  // namespace access_source_test
}  // namespace velk::import
