// An import into a lived-in database whose disk fills or fails partway: the import is refused with
// the true cause in words, nothing the database held before is lost, and once the disk is sound the
// same import goes through whole in the same window.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <map>
#include <string>

#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/files/faulty_files_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "import/run/import_testing.hpp"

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
  void TearDown() override {
    target.reset();
    engine.reset();
  }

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
    // A half-made table the failing disk kept the import from removing is said to remain until the
    // next opening, and the person may delete it before then: the first change once the disk is sound.
    const auto now = tables();
    const bool left = std::ranges::find(now, "Imported") != now.end();
    EXPECT_EQ(left, words.find("could not be removed now") != std::string::npos) << words;
    if (left) {
      std::string ident;
      auto listed = core::engine::handle_request(*engine, t::full_caller,
                                                 core::protocol::Command::make<core::protocol::kinds::list_tables>());
      ASSERT_TRUE(listed);
      for (const auto& table : listed->data<core::protocol::ResponseKind::tables>())
        if (table.display_name == "Imported") ident = table.ident;
      auto dropped = core::engine::handle_request(
          *engine, t::full_caller, core::protocol::Command::make<core::protocol::kinds::drop_table>({ident}));
      ASSERT_TRUE(dropped) << core::value::command_error_text(dropped.error());
    }

    // The disk is sound again: the same import, in the same window, goes through whole.
    auto done = import_into_database(*target, t::full_caller, csv, {}, plan);
    ASSERT_TRUE(done) << import_error_text(done.error());
    EXPECT_EQ(done->rows_imported, static_cast<std::uint64_t>(rows));
    // The outcome names the table by its ident or, as the person sees it, by its name.
    std::string made = done->table;
    auto listed = core::engine::handle_request(*engine, t::full_caller,
                                               core::protocol::Command::make<core::protocol::kinds::list_tables>());
    ASSERT_TRUE(listed);
    for (const auto& table : listed->data<core::protocol::ResponseKind::tables>())
      if (table.display_name == done->table) made = table.ident;
    EXPECT_EQ(count("SELECT count(*) FROM " + core::db::quote_ident(made)), rows);
    EXPECT_EQ(held(), before);
    EXPECT_EQ(engine->database.connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
  }
}

// An import into a new table that a full disk stops ends as a killed one does: the half-made table
// is removed, at once when the disk lets it be and otherwise at the next opening with room, and the
// person is told which; nothing the database held is lost. An import that finishes keeps its table
// across the opening.
TEST_F(ImportOnAFaultyDisk, ANewTableAFullDiskStoppedIsRemovedAtOnceOrAtTheNextOpening) {
  enum class Disk { sound, full, full_to_the_drop, full_at_the_next_opening };
  struct Case {
    const char* what;
    Disk disk;
  };
  const Case cases[] = {
      {"the disk is sound", Disk::sound},
      {"the log fills partway, with room for the drop", Disk::full},
      {"the log fills partway and has no room for the drop", Disk::full_to_the_drop},
      {"the disk is still full at the next opening", Disk::full_at_the_next_opening},
  };
  constexpr int rows = 16000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const auto before = held();
    const auto csv = write("orders.csv", orders_csv(rows));
    ImportPlan plan = planned(csv);
    plan.table_name = "Imported";
    const std::filesystem::path file = engine->database.path;
    // A reader holds the log from starting over (as the opening snapshot of a large database does),
    // so every commit grows it; the second batch then finds the disk full from its first page, and
    // the drop after it too.
    std::optional<core::db::Connection> reader;
    int commits = 0;
    if (c.disk == Disk::sound || c.disk == Disk::full) {
      if (c.disk == Disk::full) faults.arm({t::FaultyFile::log, t::FaultyCall::write, 40, t::Fault::full, 0});
    } else {
      auto opened = core::db::Connection::open(file.native(), SQLITE_OPEN_READONLY);
      ASSERT_TRUE(opened);
      reader = std::move(*opened);
      ASSERT_TRUE(reader->exec("BEGIN"));
      ASSERT_TRUE(reader->first_int64("SELECT count(*) FROM t_people"));
      target->refuse = [&](const core::protocol::Command& command) -> std::optional<core::value::CommandError> {
        if (command.kind() == testing::kinds::commit_edit && ++commits == 2)
          faults.arm({t::FaultyFile::log, t::FaultyCall::write, 1, t::Fault::full, 0});
        return std::nullopt;
      };
    }
    const auto imported_there = [&] {
      const auto names = tables();
      return std::ranges::find(names, "Imported") != names.end();
    };
    auto imported = import_into_database(*target, t::full_caller, csv, {}, plan);
    const bool at_once = !imported_there();
    if (c.disk == Disk::sound) {
      ASSERT_TRUE(imported) << import_error_text(imported.error());
    } else {
      ASSERT_GE(faults.faults_made(), 1) << "the fault was never met";
      ASSERT_FALSE(imported);
      const std::string words = import_error_text(imported.error());
      EXPECT_NE(words.find("the disk that holds the database is full"), std::string::npos) << words;
      EXPECT_EQ(at_once, c.disk == Disk::full) << words;
      if (at_once) {
        EXPECT_NE(words.find("'Imported' was not kept"), std::string::npos) << words;
      } else {
        EXPECT_NE(words.find("'Imported' could not be removed now; it holds the rows that arrived before until the "
                             "database is next opened, which removes it"),
                  std::string::npos)
            << words;
      }
    }
    EXPECT_EQ(held(), before) << "what the database held before the import";
    reader.reset();
    if (c.disk != Disk::full_at_the_next_opening) faults.clear();

    std::vector<std::string> journal;
    const auto reopen = [&] {
      target.reset();
      engine.reset();
      journal.clear();
      auto db = core::db::open_database_file(file, [](const core::db::Database&, std::string_view) {
        return velk::Expected<void, core::value::CoreError>{};
      });
      EXPECT_TRUE(db) << db.error().text();
      if (!db) return std::vector<core::schema_change::UnfinishedImport>{};
      core::engine::EngineHooks hooks;
      hooks.journal = [&](std::string_view line) { journal.emplace_back(line); };
      engine = core::engine::new_engine(std::move(*db), {}, std::move(hooks));
      target = std::make_unique<testing::EngineTarget>(*engine);
      return core::engine::settle_imports_at_opening(*engine);
    };
    auto found = reopen();
    if (c.disk == Disk::full_at_the_next_opening) {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_FALSE(found[0].removed);
      EXPECT_TRUE(found[0].removal_waits) << "a table that could not be dropped is said to be kept";
      EXPECT_TRUE(imported_there());
      faults.clear();
      found = reopen();
    }
    const bool kept = imported_there();
    if (c.disk == Disk::sound || c.disk == Disk::full) {
      EXPECT_TRUE(found.empty()) << "nothing was left unfinished";
      EXPECT_EQ(kept, c.disk == Disk::sound);
    } else {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0], (core::schema_change::UnfinishedImport{"orders.csv", "Imported", 5000, rows, true, false}));
      EXPECT_FALSE(kept) << "the half-made table outlived the next opening";
      ASSERT_EQ(journal.size(), 1u);
      EXPECT_EQ(journal[0], "the import of orders.csv stopped after 5000 of " + std::to_string(rows) +
                                " rows; the table 'Imported' it was filling was removed");
    }
    if (kept) {
      std::string ident;
      auto listed = core::engine::handle_request(*engine, t::full_caller,
                                                 core::protocol::Command::make<core::protocol::kinds::list_tables>());
      ASSERT_TRUE(listed);
      for (const auto& table : listed->data<core::protocol::ResponseKind::tables>())
        if (table.display_name == "Imported") ident = table.ident;
      EXPECT_EQ(count("SELECT count(*) FROM " + core::db::quote_ident(ident)), rows);
    }
    EXPECT_EQ(held(), before);
    EXPECT_TRUE(reopen().empty()) << "settled once";
    EXPECT_EQ(engine->database.connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
  }
}

}  // namespace import_faulty_disk_test
}  // namespace velk::import
