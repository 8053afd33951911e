// Checking and running imports through a target over a real engine, with failures injected.
#include "import/run/import_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "import/run/import_testing.hpp"

namespace velk::import {
namespace import_run_test {

namespace ft = core::value::field_type;
namespace kinds = core::protocol::kinds;
using ImportRun = testing::ImportRun;

std::string message_of(const ImportError& error) { return import_error_text(error); }

TEST_F(ImportRun, FillsANewTableInBatchesOfFiveThousand) {
  std::string text = "Name,Qty,Year\n";
  for (int i = 0; i < 12001; ++i) text += "Item " + std::to_string(i) + "," + std::to_string(i % 7) + ",2024\n";
  text += "Odd,many,2023\n";
  const auto path = write("Stock.csv", text);
  const ImportPlan plan = planned(path);
  ASSERT_EQ(plan.fields.size(), 3u);
  EXPECT_EQ(plan.table_name, "Stock");
  EXPECT_EQ(plan.fields[1].field_type, core::value::FieldType{ft::Integer{}});

  auto check = check_import_in_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(check) << message_of(check.error());
  EXPECT_EQ(check->emptied, (std::vector<std::uint64_t>{0, 1, 0}));
  EXPECT_TRUE(target->sent.empty());  // a check of a new table asks the engine nothing

  const std::uint64_t checkpoints_before = engine->checkpoints;
  auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << message_of(outcome.error());
  // Every changing command checkpoints the log: the table's creation, its display setting and each
  // of the three batches.
  EXPECT_EQ(engine->checkpoints - checkpoints_before, 5u);
  EXPECT_EQ(outcome->table, "Stock");
  EXPECT_EQ(outcome->rows_imported, 12002u);
  EXPECT_EQ(outcome->emptied, (std::vector<std::uint64_t>{0, 1, 0}));
  EXPECT_EQ(target->count(kinds::commit_edit), 3u);
  EXPECT_EQ(target->count(kinds::set_field_shown), 1u);  // the year column shows no separator
  EXPECT_EQ(count("SELECT count(*) FROM _sys_table_meta WHERE display_name = 'Stock'"), 1);
}

// A leap second in a column of times and of timestamps is read but held by no such field: it is
// emptied and counted at the check, as a cell its field cannot hold is, and the import runs to its end.
TEST_F(ImportRun, ALeapSecondIsCountedAsEmptiedAndTheImportFinishes) {
  const auto path = write("Clock.csv",
                          "Name,At,When\n"
                          "Ann,23:59:59,2016-12-31 23:59:59\n"
                          "Bob,23:59:60,2016-12-31 23:59:60\n"
                          "Cid,12:00:00,2017-01-01 00:00:00\n");
  // A file's times come in as text unless the person says what they are.
  ImportPlan plan = planned(path);
  ASSERT_EQ(plan.fields.size(), 3u);
  plan.fields[1].field_type = ft::Time{};
  plan.fields[2].field_type = ft::Timestamp{};
  auto check = check_import_in_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(check) << message_of(check.error());
  EXPECT_EQ(check->emptied, (std::vector<std::uint64_t>{0, 1, 1}));
  auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << message_of(outcome.error());
  EXPECT_EQ(outcome->rows_imported, 3u);
  EXPECT_EQ(outcome->emptied, (std::vector<std::uint64_t>{0, 1, 1}));
  EXPECT_EQ(count("SELECT count(*) FROM clock WHERE \"at\" IS NULL AND when_ IS NULL AND name = 'Bob'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM clock WHERE \"at\" = '23:59:59' AND when_ = '2016-12-31 23:59:59'"), 1);
}

// An Access table through its reader, as an office imports one: the preview's scan gives the plan
// and the count of rows, and a second reading sends them; the check reads them all first.
TEST_F(ImportRun, AnAccessTableIsImportedThroughItsReader) {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  const auto fixture =
      std::filesystem::path(source ? source : ".") / ".." / "shared" / "fixtures" / "access" / "testV2003.mdb";
  const auto path = folder / "orders.mdb";
  std::filesystem::copy_file(fixture, path);
  const ImportPlan plan = planned(path);
  EXPECT_EQ(plan.table_name, "Table1");
  ASSERT_EQ(plan.fields.size(), 9u);
  auto check = check_import_in_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(check) << message_of(check.error());
  EXPECT_EQ(check->emptied, std::vector<std::uint64_t>(9, 0));
  auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << message_of(outcome.error());
  EXPECT_EQ(outcome->rows_imported, 2u);
  EXPECT_EQ(target->count(kinds::commit_edit), 1u);
  EXPECT_EQ(tables(), (std::vector<std::string>{"People", "Table1"}));
  EXPECT_EQ(count("SELECT count(*) FROM _sys_meta WHERE key LIKE 'import_run:%'"), 0);
}

TEST_F(ImportRun, ARefusedBatchDropsTheNewTable) {
  std::string text = "Name\n";
  for (int i = 0; i < 5020; ++i) text += "n" + std::to_string(i) + "\n";
  const auto path = write("Names.csv", text);
  int commits = 0;
  target->refuse = [&](const core::protocol::Command& c) -> std::optional<core::value::CommandError> {
    if (c.kind() != kinds::commit_edit || ++commits < 2) return std::nullopt;
    core::value::CommandError e = core::value::CommandError::invalid("too long");
    e.with_at(12).with_said(core::value::Said{"data.x", {{"field", "Name"}}});
    return e;
  };
  auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, planned(path));
  ASSERT_FALSE(outcome);
  // The refused row's value is named although the batch's values went into the commit.
  EXPECT_EQ(message_of(outcome.error()),
            "too long, at row 5014 of the file where Name is n5012 — nothing was imported, and 'Names' was not kept.");
  EXPECT_EQ(target->count(kinds::drop_table), 1u);
  EXPECT_EQ(tables(), std::vector<std::string>{"People"});
}

// The rows are counted before the table is made and sent as they are read again: a file that
// changes between the two keeps nothing, and leaves no record of a run to settle at the next opening.
TEST_F(ImportRun, AFileThatChangesWhileItIsImportedKeepsNothing) {
  struct Case {
    const char* what;
    std::string after;  // the file as it stands once the table is made
  };
  std::string longer = "Name\n";
  for (int i = 0; i < 5003; ++i) longer += "n" + std::to_string(i) + "\n";
  std::string much_longer = longer;
  for (int i = 0; i < 5000; ++i) much_longer += "m" + std::to_string(i) + "\n";
  const Case cases[] = {
      {"grown by a row", longer + "more\n"},
      {"grown by a batch", much_longer},
      {"cut short", "Name\nn0\nn1\n"},
  };
  for (const auto& c : cases) {
    const auto path = write("Names.csv", longer);
    const ImportPlan plan = planned(path);
    target->sent.clear();
    target->refuse = [&](const core::protocol::Command& command) -> std::optional<core::value::CommandError> {
      if (command.kind() == kinds::create_table) write("Names.csv", c.after);
      return std::nullopt;
    };
    auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
    ASSERT_FALSE(outcome) << c.what;
    EXPECT_EQ(message_of(outcome.error()), "Names.csv changed while it was being imported, so nothing of it was kept")
        << c.what;
    EXPECT_EQ(target->count(kinds::drop_table), 1u) << c.what;
    EXPECT_EQ(tables(), std::vector<std::string>{"People"}) << c.what;
    EXPECT_EQ(count("SELECT count(*) FROM _sys_meta WHERE key LIKE 'import_run:%'"), 0) << c.what;
  }
}

TEST_F(ImportRun, ATableThatCannotBeDroppedIsSaidToRemain) {
  const auto path = write("Names.csv", "Name\nAnn\n");
  target->refuse = [](const core::protocol::Command& c) -> std::optional<core::value::CommandError> {
    if (c.kind() == kinds::commit_edit) return core::value::CommandError::invalid("full");
    if (c.kind() == kinds::drop_table) return core::value::CommandError::internal("disk I/O error");
    return std::nullopt;
  };
  std::vector<std::string> notes;
  auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, planned(path),
                                      [&](std::string_view line) { notes.emplace_back(line); });
  ASSERT_FALSE(outcome);
  const auto& error = std::get<EngineError>(outcome.error()).error;
  EXPECT_EQ(std::get<core::value::command_error::Invalid>(error.kind).said->key, "import.notKeptLeftBehind");
  EXPECT_EQ(notes,
            std::vector<std::string>{
                "import left the table 'Names' behind: it could not be removed: internal error: disk I/O error"});
  EXPECT_EQ(tables(), (std::vector<std::string>{"Names", "People"}));
}

TEST_F(ImportRun, AddsToAnExistingTableInOneCommitOrNotAtAll) {
  const auto path = write("more.csv", "Who,Pay\nCid,30\nDee,40\n");
  ImportPlan plan = planned(path);
  plan.into = "t_people";
  plan.fields[0].target = "name";
  plan.fields[0].field_type = ft::Text{};
  plan.fields[1].target = "salary";

  auto check = check_import_in_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(check) << message_of(check.error());
  ASSERT_EQ(check->remarks.size(), 1u);
  EXPECT_EQ(check->remarks[0].said.key, "import.doubles");
  EXPECT_EQ(check->remarks[0].said.params.at("count"), "2");

  target->refuse = [](const core::protocol::Command& c) -> std::optional<core::value::CommandError> {
    if (c.kind() != kinds::commit_edit) return std::nullopt;
    core::value::CommandError e = core::value::CommandError::invalid("no");
    e.with_at(1).with_said(core::value::Said{"data.x", {{"field", "Name"}}});
    return e;
  };
  auto refused = import_into_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_FALSE(refused);
  EXPECT_EQ(message_of(refused.error()), "no, at row 3 of the file where Name is Dee — nothing was added to 'People'.");
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 2);

  target->refuse = nullptr;
  auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << message_of(outcome.error());
  EXPECT_EQ(outcome->rows_imported, 2u);
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 4);
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE name = 'Dee'"), 40);
}

// Customers whose Joined date starts as today, as a person adding one would want. A date the file
// held but the import could not read is stored empty, as the import says; only a blank cell takes
// the starting value. Into a field that must have a value, the unread date stops the import there.
TEST_F(ImportRun, AValueTheFileHeldButCouldNotReadIsStoredEmptyNotAsTheStartingValue) {
  const auto path = write("customers.csv", "Name,Joined\nAnn,23/12/2021\nBob,\nCid,2021-12-03\nDee,31/01/2022\n");
  for (const bool required : {false, true}) {
    SCOPED_TRACE(required ? "Joined is required" : "Joined may be empty");
    SetUp();
    core::schema::NewField name;
    name.display_name = "Name";
    name.field_type = ft::Text{};
    core::schema::NewField joined;
    joined.display_name = "Joined";
    joined.field_type = ft::Date{};
    joined.required = required;
    joined.default_value = core::schema::field_default::Today{};
    auto made = target->run_command(core::testing::full_caller,
                                    core::protocol::Command::make<kinds::create_table>({"Customers", {name, joined}}));
    ASSERT_TRUE(made);
    ImportPlan plan = planned(path);
    plan.into = "customers";
    plan.fields[0] = {"Name", ft::Text{}, "name", {}};
    plan.fields[1] = {"Joined", ft::Date{}, "joined", {}};

    auto check = check_import_in_database(*target, core::testing::full_caller, path, {}, plan);
    ASSERT_TRUE(check) << message_of(check.error());
    EXPECT_EQ(check->emptied, (std::vector<std::uint64_t>{0, 2}));
    auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
    if (required) {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(message_of(outcome.error()),
                "'Joined' has to have a value, at row 2 of the file — nothing was added to 'Customers'.");
      EXPECT_EQ(count("SELECT count(*) FROM customers"), 0);
      continue;
    }
    ASSERT_TRUE(outcome) << message_of(outcome.error());
    EXPECT_EQ(outcome->rows_imported, 4u);
    EXPECT_EQ(outcome->emptied, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(count("SELECT count(*) FROM customers WHERE name IN ('Ann', 'Dee') AND joined IS NULL"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM customers WHERE name = 'Bob' AND joined = date('now', 'localtime')"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM customers WHERE name = 'Cid' AND joined = '2021-12-03'"), 1);
  }
}

TEST_F(ImportRun, PlansThatDoNotFitTheTableStopBeforeAnythingIsWritten) {
  const auto path = write("more.csv", "A,B\nx,1\n");
  const ImportPlan base = [&] {
    ImportPlan p = planned(path);
    p.into = "t_people";
    p.fields[0].field_type = ft::Text{};
    return p;
  }();
  struct Case {
    std::function<void(ImportPlan&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[](ImportPlan&) {}, "No column of the file goes into 'People'; choose a field for at least one."},
      {[](ImportPlan& p) { p.fields[0].target = "gone"; },
       "The field chosen for 'A' is no longer in 'People'; choose the table again."},
      {[](ImportPlan& p) { p.fields[1].target = "salary"; },
       "'Name' has to have a value in every record of 'People', and no column of the file fills it."},
      {[](ImportPlan& p) {
         p.fields[0].target = "name";
         p.fields[1].target = "name";
         p.fields[1].field_type = ft::Text{};
       },
       "'A' and 'B' would both fill 'Name'; leave one of them out."},
      {[](ImportPlan& p) {
         p.fields[0].target = "name";
         p.fields[0].field_type = ft::Text{50};
       },
       "'Name' in 'People' is not the type it was when the file was opened; choose the table again."},
  };
  for (const auto& c : cases) {
    ImportPlan plan = base;
    c.change(plan);
    auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(message_of(outcome.error()), c.message);
  }
  EXPECT_EQ(target->count(kinds::commit_edit), 0u);
}

TEST_F(ImportRun, AHostTargetRefusesARequestTooBigToSend) {
  std::string text = "Who\n";
  for (int i = 0; i < 200; ++i) text += std::string(100, 'x') + "\n";
  const auto path = write("big.csv", text);
  ImportPlan plan = planned(path);
  plan.into = "t_people";
  plan.fields[0].target = "name";
  plan.fields[0].field_type = ft::Text{};
  target->limit = 2000;
  auto check = check_import_in_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_TRUE(check);
  ASSERT_EQ(check->stops.size(), 1u);
  EXPECT_EQ(check->stops[0].said.key, "import.tooBig");
  auto outcome = import_into_database(*target, core::testing::full_caller, path, {}, plan);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(std::get<core::value::command_error::Invalid>(std::get<EngineError>(outcome.error()).error.kind).said->key,
            "import.tooBig");
  EXPECT_EQ(target->count(kinds::commit_edit), 0u);
  target->limit.reset();  // a database open here takes it
  EXPECT_TRUE(import_into_database(*target, core::testing::full_caller, path, {}, plan));
}

TEST_F(ImportRun, KindsThatCannotBeRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"notes.pdf", "Velkora does not know how to read .pdf files"},
      {"Orders.FP7", ".fp7 files: this is a FileMaker file"},
      {"README", "has no file extension, so there is no telling what is in it"},
  };
  for (const auto& [name, words] : cases) {
    auto preview = preview_import(write(name, "x"), {});
    ASSERT_FALSE(preview);
    EXPECT_NE(message_of(preview.error()).find(words), std::string::npos) << message_of(preview.error());
  }
}

}  // namespace import_run_test
}  // namespace velk::import
