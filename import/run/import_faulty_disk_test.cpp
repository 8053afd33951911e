// An import into a lived-in database whose disk fills or fails partway: the import is refused with
// the true cause in words, nothing the database held before is lost, and once the disk is sound the
// same import goes through whole in the same window.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/db/quote.hpp"
#include "core/db/test_faulty_files.hpp"
#include "core/engine/lived_in_fixture.hpp"
#include "import/run/import_fixture.hpp"

namespace velk::import {
namespace import_faulty_disk_test {

namespace t = core::testing;

std::string orders_csv(int rows) {
  std::string text = "Item,Town,Number,Note\n";
  for (int i = 0; i < rows; ++i) {
    text += "Item " + std::to_string(i) + ",Town " + std::to_string(i % 40) + "," + std::to_string(i) +
            ",a note long enough that the records fill many pages of the file\n";
  }
  return text;
}

// The layer is in place before the fixture opens its engine, so every connection goes through it.
struct ImportOnAFaultyDisk : testing::ImportRun {
  t::FaultyFiles faults;
  core::engine::LivedIn lived;

  void SetUp() override {
    testing::ImportRun::SetUp();
    lived = core::engine::live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
  }

  // The records of every table the lived-in database holds, by table.
  std::map<std::string, std::int64_t> held() {
    std::map<std::string, std::int64_t> out;
    for (const std::string& table : {lived.orders, lived.stock, lived.mail, std::string("t_people")})
      out[table] = count("SELECT count(*) FROM " + core::db::quote_ident(table));
    return out;
  }
};

TEST_F(ImportOnAFaultyDisk, AnImportThatMeetsAFailingDiskIsRefusedInWordsAndGoesThroughOnceItIsSound) {
  struct Case {
    const char* what;
    t::FaultPlan plan;
    std::string_view words;
  };
  const Case cases[] = {
      {"the log fills partway",
       {t::FaultyFile::log, t::FaultyCall::write, 40, t::Fault::full, 0},
       "the disk that holds the database is full"},
      {"the log meets an I/O error partway",
       {t::FaultyFile::log, t::FaultyCall::write, 40, t::Fault::io_error, 0},
       "input/output error"},
  };
  constexpr int rows = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const auto before = held();
    const auto csv = write("orders.csv", orders_csv(rows));
    ImportPlan plan = planned(csv);
    plan.table_name = "Imported";

    faults.arm(c.plan);
    auto refused = import_into_database(*target, t::full_caller, csv, {}, plan);
    ASSERT_GE(faults.faults_made(), 1) << "the fault was never met";
    faults.clear();
    ASSERT_FALSE(refused) << "an import whose batches were refused was called done";
    const std::string words = import_error_text(refused.error());
    EXPECT_NE(words.find(c.words), std::string::npos) << words;
    for (std::string_view wrong : {"damaged", "restore", "cut short", "internal error", "disk I/O error"})
      EXPECT_EQ(words.find(wrong), std::string::npos) << words;
    EXPECT_EQ(held(), before) << "what the database held before the import";
    // A half-made table the failing disk kept the import from removing is said to remain, and the
    // person deletes it, as told: the first change once the disk is sound.
    const auto now = tables();
    const bool left = std::ranges::find(now, "Imported") != now.end();
    EXPECT_EQ(left, words.find("could not be removed, so it remains") != std::string::npos) << words;
    if (left) {
      std::string ident;
      auto listed = core::engine::handle_request(
          *engine, t::full_caller, core::protocol::Command::make<core::protocol::CommandKind::list_tables>());
      ASSERT_TRUE(listed);
      for (const auto& table : listed->data<core::protocol::ResponseKind::tables>())
        if (table.display_name == "Imported") ident = table.ident;
      auto dropped = core::engine::handle_request(
          *engine, t::full_caller, core::protocol::Command::make<core::protocol::CommandKind::drop_table>({ident}));
      ASSERT_TRUE(dropped) << core::value::command_error_text(dropped.error());
    }

    // The disk is sound again: the same import, in the same window, goes through whole.
    auto done = import_into_database(*target, t::full_caller, csv, {}, plan);
    ASSERT_TRUE(done) << import_error_text(done.error());
    EXPECT_EQ(done->rows_imported, static_cast<std::uint64_t>(rows));
    // The outcome names the table by its ident or, as the person sees it, by its name.
    std::string made = done->table;
    auto listed = core::engine::handle_request(
        *engine, t::full_caller, core::protocol::Command::make<core::protocol::CommandKind::list_tables>());
    ASSERT_TRUE(listed);
    for (const auto& table : listed->data<core::protocol::ResponseKind::tables>())
      if (table.display_name == done->table) made = table.ident;
    EXPECT_EQ(count("SELECT count(*) FROM " + core::db::quote_ident(made)), rows);
    EXPECT_EQ(held(), before);
    EXPECT_EQ(engine->database.connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
  }
}

}  // namespace import_faulty_disk_test
}  // namespace velk::import
