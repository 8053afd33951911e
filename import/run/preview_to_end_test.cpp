// Files whose preview and check pass must come in at the run too, into a database that has lived:
// a file wider than a table is refused at the preview in words, and the widest that fits comes in.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/engine/lived_in_fixture.hpp"
#include "import/run/import_fixture.hpp"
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

}  // namespace preview_to_end_test
}  // namespace velk::import
