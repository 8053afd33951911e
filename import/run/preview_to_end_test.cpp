// Files whose preview and check pass must come in at the run too, into a database that has lived:
// a file wider than a table is refused at the preview in words, and the widest that fits comes in.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "import/run/import_testing.hpp"
#include "import/words/table_width.hpp"

namespace velk::import {
namespace preview_to_end_test {

using core::testing::full_caller;

struct LivedInImport : testing::ImportRun {
  core::engine::LivedIn lived;
  std::vector<std::string> working;  // what the designs answered before the import
  void SetUp() override {
    ImportRun::SetUp();
    lived = core::engine::live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
    working = core::engine::designs_at_work(*engine, lived);
  }
  void expect_designs_at_work() { EXPECT_EQ(core::engine::designs_at_work(*engine, lived), working); }
  // The records of a table the import made, as the engine reads them for the grid.
  std::vector<std::vector<core::value::Value>> records_of(const ImportOutcome& outcome) {
    core::data::QueryRowsArgs query;
    query.table = outcome.table;
    query.limit = 100;
    auto answer =
        target->run_command(full_caller, core::protocol::Command::make<core::protocol::kinds::query_rows>(query));
    EXPECT_TRUE(answer);
    std::vector<std::vector<core::value::Value>> out;
    if (!answer) return out;
    for (const auto& row : answer->data<core::protocol::ResponseKind::rows>().rows) out.push_back(row.values);
    return out;
  }
  // The preview's plan checked and run as the wizard sends it.
  ImportResult<ImportOutcome> run_planned(const std::filesystem::path& path) {
    auto preview = preview_import(path, {});
    if (!preview) return std::unexpected(std::move(preview.error()));
    auto check = check_import_in_database(*target, full_caller, path, {}, preview->plan);
    if (!check) return std::unexpected(std::move(check.error()));
    return import_into_database(*target, full_caller, path, {}, preview->plan);
  }
};

std::string columns_csv(std::size_t columns) {
  std::string header, row;
  for (std::size_t i = 1; i <= columns; ++i) {
    header += fmt::format("{}C{}", i == 1 ? "" : ",", i);
    row += fmt::format("{}{}", i == 1 ? "" : ",", i);
  }
  return header + "\n" + row + "\n" + row + "\n";
}

TEST_F(LivedInImport, ADelimitedFileWiderThanATableIsRefusedAtThePreviewAndTheWidestThatFitsComesIn) {
  const auto fits = write("fits.csv", columns_csv(most_table_fields));
  auto outcome = run_planned(fits);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->rows_imported, 2u);
  expect_designs_at_work();

  for (const std::size_t columns : {most_table_fields + 1, std::size_t{9074}, std::size_t{16384}}) {
    const auto wide = write("wide.csv", columns_csv(columns));
    auto preview = preview_import(wide, {});
    ASSERT_FALSE(preview) << columns;
    EXPECT_EQ(import_error_reply(preview.error()).name(), "invalid");
    EXPECT_EQ(import_error_text(preview.error()),
              fmt::format("The file 'wide.csv' has {} columns, more than the 1994 fields a table can have. Split its "
                          "columns between two files, each with the column that tells its rows apart, and import "
                          "each file on its own.",
                          columns));
    // A plan sent without a preview (the page of an older window) meets the same words at the check and the run.
    ImportPlan plan;
    plan.table_name = "Wide";
    for (std::size_t i = 1; i <= columns; ++i) plan.fields.push_back({fmt::format("C{}", i), {}, std::nullopt, {}});
    auto check = check_import_in_database(*target, full_caller, wide, {}, plan);
    ASSERT_FALSE(check);
    EXPECT_EQ(import_error_text(check.error()), import_error_text(preview.error()));
    auto run = import_into_database(*target, full_caller, wide, {}, plan);
    ASSERT_FALSE(run);
    EXPECT_EQ(import_error_text(run.error()), import_error_text(preview.error()));
  }
  expect_designs_at_work();
}

// A dBASE III table of the given fields (name, letter, length, decimals) and records, each record
// the fields' bytes as stored, written by hand as the format lays them out.
struct DbfField {
  std::string name;
  char letter;
  std::uint8_t length, decimals;
};
std::string dbf_bytes(const std::vector<DbfField>& fields, const std::vector<std::string>& records) {
  std::uint16_t record_length = 1;
  for (const auto& f : fields) record_length += f.length;
  const auto header_length = static_cast<std::uint16_t>(32 + 32 * fields.size() + 1);
  std::string b(32, '\0');
  b[0] = 0x03;
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>(records.size() >> (8 * i));
  b[8] = static_cast<char>(header_length & 0xFF);
  b[9] = static_cast<char>(header_length >> 8);
  b[10] = static_cast<char>(record_length & 0xFF);
  b[11] = static_cast<char>(record_length >> 8);
  b[29] = 0x57;  // Windows-1252
  for (const auto& f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.letter;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    b += d;
  }
  b += '\x0D';
  for (const auto& r : records) {
    EXPECT_EQ(r.size() + 1, record_length) << r;
    b += ' ' + r;
  }
  return b;
}

// Right-aligned in its width, as dBASE writes numbers.
std::string number_in(std::string_view text, std::size_t width) {
  return std::string(width - text.size(), ' ') + std::string(text);
}

// Numeric and float fields with decimals hold their values as digits of any length the width
// allows: a decimal of that scale holds only those within 2^53 units of its last place, so a field
// holding any other is planned as a floating number, and one whose values all fit stays a decimal.
TEST_F(LivedInImport, NumericAndFloatFieldsWithDecimalsArePlannedAsANumberTheirValuesFit) {
  namespace ft = core::value::field_type;
  using core::value::Value;
  const std::vector<DbfField> fields{
      {"FLOAT", 'F', 20, 18}, {"WIDE", 'N', 20, 10}, {"NARROW", 'N', 20, 10},
      {"AMOUNT", 'N', 12, 2}, {"RATE", 'F', 10, 2},
  };
  const std::vector<std::vector<std::string_view>> values{
      {"1.23456789012346", "123456789.1234567890", "1.5", "12.50", "3.25"},
      {"123.456789012346", "1.5", "2.25", "-3.00", "-1.50"},
      {"", "", "", "", ""},
  };
  std::vector<std::string> records;
  for (const auto& row : values) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) record += number_in(row[i], fields[i].length);
    records.push_back(record);
  }
  const auto path = write("measures.dbf", dbf_bytes(fields, records));
  auto preview = preview_import(path, {});
  ASSERT_TRUE(preview) << import_error_text(preview.error());
  const std::vector<core::value::FieldType> planned{ft::Number{}, ft::Number{}, ft::Decimal{10, std::nullopt},
                                                    ft::Decimal{2, std::nullopt}, ft::Decimal{2, std::nullopt}};
  ASSERT_EQ(preview->plan.fields.size(), planned.size());
  for (std::size_t i = 0; i < planned.size(); ++i)
    EXPECT_EQ(preview->plan.fields[i].field_type, planned[i]) << fields[i].name;

  auto outcome = run_planned(path);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->rows_imported, 3u);
  EXPECT_EQ(outcome->emptied, (std::vector<std::uint64_t>{0, 0, 0, 0, 0}));
  const auto rows = records_of(*outcome);
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::vector<Value>> expected{
      {Value::number(1.23456789012346), Value::number(123456789.1234567890), Value::decimal("1.5000000000"),
       Value::decimal("12.50"), Value::decimal("3.25")},
      {Value::number(123.456789012346), Value::number(1.5), Value::decimal("2.2500000000"), Value::decimal("-3.00"),
       Value::decimal("-1.50")},
      {Value::null(), Value::null(), Value::null(), Value::null(), Value::null()},
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    ASSERT_GE(rows[r].size(), expected[r].size());
    for (std::size_t i = 0; i < expected[r].size(); ++i)
      EXPECT_EQ(rows[r][i], expected[r][i]) << "row " << r << ", " << fields[i].name;
  }
  expect_designs_at_work();
}

// A currency field holds 64-bit ten-thousandths: a decimal of four places holds them while they
// stay within 2^53 of its last place, and a table holding a larger amount plans a floating number.
TEST_F(LivedInImport, ACurrencyFieldIsPlannedAsANumberItsAmountsFit) {
  namespace ft = core::value::field_type;
  using core::value::Value;
  const auto amount = [](std::int64_t ten_thousandths) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(static_cast<std::uint64_t>(ten_thousandths) >> (8 * i));
    return bytes;
  };
  struct Case {
    std::string file;
    std::vector<std::int64_t> stored;
    core::value::FieldType planned;
    std::vector<Value> read;
  };
  const Case cases[] = {
      {"prices.dbf",
       {123400, -50000},
       ft::Decimal{4, std::nullopt},
       {Value::decimal("12.3400"), Value::decimal("-5.0000")}},
      {"ledger.dbf",
       {123400, 900719925474099300},
       ft::Number{},
       {Value::number(12.34), Value::number(90071992547409.93)}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> records;
    for (const std::int64_t v : c.stored) records.push_back(amount(v));
    const auto path = write(c.file, dbf_bytes({{"PRICE", 'Y', 8, 4}}, records));
    auto preview = preview_import(path, {});
    ASSERT_TRUE(preview) << import_error_text(preview.error());
    EXPECT_EQ(preview->plan.fields.at(0).field_type, c.planned) << c.file;
    auto outcome = run_planned(path);
    ASSERT_TRUE(outcome) << c.file << ": " << import_error_text(outcome.error());
    const auto rows = records_of(*outcome);
    ASSERT_EQ(rows.size(), c.read.size()) << c.file;
    for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r].at(0), c.read[r]) << c.file << " row " << r;
  }
  expect_designs_at_work();
}

}  // namespace preview_to_end_test
}  // namespace velk::import
