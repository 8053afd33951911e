// Update imports and widenings through a real engine: the check, the run, and what stops a run
// when something moved in between.
#include "import/update/update_run.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "import/run/import_testing.hpp"
#include "import/run/target_steps.hpp"

namespace velk::import {
namespace update_run_test {

namespace ft = core::value::field_type;
namespace kinds = core::protocol::kinds;
using core::testing::full_caller;

std::string said_key_of(const ImportError& error) {
  const auto* engine = std::get_if<EngineError>(&error);
  if (!engine) return import_error_text(error);
  const core::value::Said* said = core::value::error_said(engine->error);
  return said ? said->key : "(no said)";
}

struct UpdateImport : testing::ImportRun {
  // People by their code: Ann's pay changes, Bob's stays, Cid is new.
  std::filesystem::path path;
  ImportPlan plan;
  void SetUp() override {
    ImportRun::SetUp();
    path = write("people.csv", "Code,Name,Pay\na,Ann,11\nb,Bob,20\nc,Cid,30\n");
    plan = planned(path);
    plan.into = "t_people";
    plan.fields[0] = {"Code", ft::Text{}, "code", {}};
    plan.fields[1] = {"Name", ft::Text{}, "name", {}};
    plan.fields[2].target = "salary";
    plan.update = Updating{{"code"}, true, false, std::nullopt};
  }
  ImportResult<ImportCheck> check(const core::access::Caller& who = full_caller) {
    return check_import_in_database(*target, who, path, {}, plan);
  }
  // The plan as the page sends it to run: with the reading its check answered.
  ImportPlan checked() {
    auto c = check();
    EXPECT_TRUE(c && c->update) << (c ? "" : import_error_text(c.error()));
    ImportPlan p = plan;
    if (c && c->update) p.update->read = c->update->reading;
    return p;
  }
  ImportResult<ImportOutcome> run(const ImportPlan& p, const core::access::Caller& who = full_caller) {
    return import_into_database(*target, who, path, {}, p);
  }
};

TEST_F(UpdateImport, ChangesTheMatchedRecordsAndAddsTheRest) {
  auto c = check();
  ASSERT_TRUE(c) << import_error_text(c.error());
  ASSERT_TRUE(c->update);
  EXPECT_EQ(c->update->updated, 1u);
  EXPECT_EQ(c->update->unchanged, 1u);
  EXPECT_EQ(c->update->added, 1u);
  EXPECT_TRUE(c->update->stops.empty());
  EXPECT_TRUE(c->remarks.empty());
  EXPECT_EQ(target->commits(), 0u);
  EXPECT_EQ(target->rehearsals, 1u);

  auto outcome = run(checked());
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->updated, 1u);
  EXPECT_EQ(outcome->unchanged, 1u);
  EXPECT_EQ(outcome->rows_imported, 1u);
  EXPECT_EQ(target->commits(), 1u);
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE code = 'a'"), 11);
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE code = 'c'"), 30);
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 3);
}

// Pay starts at 7 for a record a person adds. An amount the file held but the import could not read
// leaves a matched record's pay as it was and an added record's empty, never the starting 7.
TEST_F(UpdateImport, AnUnreadValueLeavesARecordAsItWasAndAnAddedOneEmpty) {
  auto started = target->run_command(
      full_caller, core::protocol::Command::make<kinds::set_field_default>(
                       {"t_people", "salary", core::schema::field_default::Value{core::value::Value::integer(7)}, {}}));
  ASSERT_TRUE(started);
  path = write("people.csv", "Code,Name,Pay\na,Ann,lots\nc,Cid,some\nd,Dee,\n");
  auto outcome = run(checked());
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->emptied, (std::vector<std::uint64_t>{0, 0, 2}));
  EXPECT_EQ(outcome->rows_imported, 2u);
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE code = 'a'"), 10);
  EXPECT_EQ(count("SELECT count(*) FROM t_people WHERE code = 'c' AND salary IS NULL"), 1);
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE code = 'd'"), 7);
}

TEST_F(UpdateImport, TheTablesRecordsAreReadInChunksAndBackByIdAsTheyAreNow) {
  core::data::CommitEditArgs commit;
  commit.table = "t_people";
  for (int i = 0; i < 2 * static_cast<int>(ids_per_read) + 5; ++i) {
    core::data::row_edit::Insert insert;
    insert.values["code"] = core::value::Value::text("k" + std::to_string(i));
    insert.values["name"] = core::value::Value::text("Someone");
    commit.edits.emplace_back(std::move(insert));
  }
  auto added = target->run_command(full_caller, core::protocol::Command::make<kinds::commit_edit>(commit));
  ASSERT_TRUE(added) << core::value::command_error_text(added.error());
  const auto total = static_cast<std::size_t>(count("SELECT count(*) FROM t_people"));
  TargetRecords records(*target, full_caller, "t_people");
  std::vector<std::int64_t> ids;
  std::size_t chunks = 0;
  ASSERT_TRUE(records.each([&](const std::vector<std::string>& columns, std::vector<core::data::Row>& rows,
                               std::size_t told) -> ImportResult<void> {
    EXPECT_NE(std::find(columns.begin(), columns.end(), "code"), columns.end());
    EXPECT_LE(rows.size(), ids_per_read);
    EXPECT_EQ(told, total);
    ++chunks;
    for (const auto& r : rows) ids.push_back(r.id);
    return {};
  }));
  EXPECT_EQ(ids.size(), total);
  EXPECT_EQ(chunks, (total + ids_per_read - 1) / ids_per_read);
  // One record goes, and the reading back asks for it and for one that never was.
  ASSERT_GE(count(fmt::format("DELETE FROM t_people WHERE _id = {} RETURNING 1", ids[3])), 1);
  std::vector<std::int64_t> wanted = ids;
  wanted.push_back(ids.back() + 1000);
  auto back = records.with_ids(wanted);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), total - 1);
  for (const auto& r : *back) EXPECT_NE(r.id, ids[3]);
}

TEST_F(UpdateImport, RefusesARunWhenAnythingMovedSinceTheCheck) {
  struct Case {
    std::string name;
    std::function<void(UpdateImport&, ImportPlan&)> move;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"no reading", [](UpdateImport&, ImportPlan& p) { p.update->read.reset(); }, "import.update.unread"},
      {"empty cells clear now", [](UpdateImport&, ImportPlan& p) { p.update->empty_clears = true; },
       "import.update.choiceChanged"},
      {"one cell saved again",
       [](UpdateImport& t, ImportPlan&) { t.write("people.csv", "Code,Name,Pay\na,Ann,12\nb,Bob,20\nc,Cid,30\n"); },
       "import.update.fileChanged"},
      {"saved again once the run has read the records",
       [](UpdateImport& t, ImportPlan&) {
         t.target->refuse = [&t](const core::protocol::Command& command) -> std::optional<core::value::CommandError> {
           if (command.kind() == kinds::read_records)
             t.write("people.csv", "Code,Name,Pay\na,Ann,11\nb,Bob,21\nc,Cid,30\n");
           return std::nullopt;
         };
       },
       "import.update.fileChanged"},
      {"a record edited",
       [](UpdateImport& t, ImportPlan&) {
         ASSERT_TRUE(t.engine->database.connection.exec(
             "UPDATE t_people SET \"_version\" = \"_version\" + 1 WHERE code = 'b'"));
       },
       "import.update.changed"},
      {"a record deleted",
       [](UpdateImport& t, ImportPlan&) {
         ASSERT_TRUE(t.engine->database.connection.exec("DELETE FROM t_people WHERE code = 'a'"));
       },
       "import.update.gone"},
      {"a new row now matches",
       [](UpdateImport& t, ImportPlan&) {
         ASSERT_TRUE(t.engine->database.connection.exec("INSERT INTO t_people (name, code) VALUES ('Cy', 'c')"));
       },
       "import.update.changed"},
  };
  for (const auto& c : cases) {
    SetUp();
    ImportPlan p = checked();
    c.move(*this, p);
    const auto before = count("SELECT total_changes()");
    auto outcome = run(p);
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(said_key_of(outcome.error()), c.key) << c.name;
    EXPECT_EQ(target->commits(), 0u) << c.name;
    EXPECT_EQ(count("SELECT total_changes()"), before) << c.name;
  }
}

TEST_F(UpdateImport, SaysWhoSeesWhatAndWhoMayUpdate) {
  auto clerk = check(core::testing::clerk_caller);
  ASSERT_TRUE(clerk) << import_error_text(clerk.error());
  ASSERT_EQ(clerk->remarks.size(), 1u);
  EXPECT_EQ(clerk->remarks[0].said.key, "import.update.narrowed");
  // Bob is hidden from the clerk, so his row would be added, which the clerk may not do.
  ASSERT_FALSE(clerk->update->stops.empty());
  EXPECT_EQ(clerk->update->stops[0].said.key, "import.update.cannotAdd");
  EXPECT_EQ(clerk->update->added, 2u);

  TablePlan read_only;
  read_only.table.display_name = "People";
  read_only.table.rights.update = false;
  auto denied = check_update_rights(read_only);
  ASSERT_FALSE(denied);
  EXPECT_EQ(said_key_of(denied.error()), "denied.changeRecords");
  EXPECT_EQ(import_error_text(denied.error()), "You are not allowed to change records in 'People'");
}

TEST_F(UpdateImport, ARefusedCommitNamesTheRecordAndRow) {
  const ImportPlan p = checked();
  struct Case {
    core::value::CommandError refusal;
    std::string message;
  };
  core::value::CommandError held = core::value::CommandError::conflict("held");
  held.with_at(0).with_said(core::value::Said{"lock.held", {{"holder", "Rita Reader"}}});
  core::value::CommandError other = core::value::CommandError::invalid("too long");
  other.with_at(1);
  const std::vector<Case> cases = {
      {core::value::CommandError::stale("t_people", {1}),
       "Record 1, which row 2 of the file matches, has changed since the preview read it, so nothing was changed in "
       "'People'. Look at the preview again, then start the import again."},
      {held,
       "Record 1, which row 2 of the file matches, is being edited by Rita Reader right now, so nothing was changed "
       "in 'People'. Try again when they have finished."},
      {other, "too long, at row 4 of the file where Code is c — nothing was changed in 'People'."},
  };
  for (const auto& c : cases) {
    target->refuse = [&](const core::protocol::Command& command) -> std::optional<core::value::CommandError> {
      if (command.kind() == kinds::commit_edit) return c.refusal;
      return std::nullopt;
    };
    auto outcome = run(p);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(import_error_text(outcome.error()), c.message);
  }
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE code = 'a'"), 10);
}

TEST_F(UpdateImport, AFileOfUnchangedRowsSendsNoCommit) {
  write("people.csv", "Code,Name,Pay\na,Ann,10\n b ,Bob,20\n");
  plan.update->add_rest = false;
  auto outcome = run(checked());
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->unchanged, 2u);
  EXPECT_EQ(outcome->updated, 0u);
  EXPECT_EQ(target->count(kinds::commit_edit), 0u);
}

struct Widen : testing::ImportRun {
  std::filesystem::path path;
  ImportPlan plan;
  void SetUp() override {
    ImportRun::SetUp();
    path = write("pay.csv", "Who,Pay\nCid,12.5\nDee,40.125\n");
    plan = planned(path);
    plan.into = "t_people";
    plan.widen = true;
    plan.fields[0] = {"Who", ft::Text{}, "name", {}};
    plan.fields[1] = {"Pay", ft::Integer{}, "salary", {}};
  }
};

TEST_F(Widen, WidensAWholeNumberFieldSoThatEveryAmountFits) {
  auto c = check_import_in_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(c) << import_error_text(c.error());
  ASSERT_EQ(c->widenings.size(), 1u);
  const core::value::FieldType wider = ft::Decimal{3, {}};
  EXPECT_EQ(c->widenings[0].to, wider);
  EXPECT_EQ(c->widenings[0].saves, 2u);
  EXPECT_EQ(c->emptied, (std::vector<std::uint64_t>{0, 0}));

  auto outcome = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->rows_imported, 2u);
  EXPECT_EQ(target->count(kinds::check_field_type), 1u);
  EXPECT_EQ(target->count(kinds::change_field_type), 1u);
  auto table = describe_into_table(*target, full_caller, "t_people");
  EXPECT_EQ(table->fields[1].field_type, wider);
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE name = 'Dee'"), 40125);  // kept in thousandths
}

TEST_F(Widen, OnlyForCallersWhoMayChangeTheDesign) {
  auto c = check_import_in_database(*target, core::testing::clerk_caller, path, {}, plan);
  ASSERT_TRUE(c) << import_error_text(c.error());
  EXPECT_TRUE(c->widenings.empty());
  EXPECT_EQ(c->emptied, (std::vector<std::uint64_t>{0, 2}));
}

TEST_F(Widen, ARefusedWideningAddsNothing) {
  target->refuse = [](const core::protocol::Command& c) -> std::optional<core::value::CommandError> {
    if (c.kind() == kinds::change_field_type) return core::value::CommandError::conflict("the field is in use");
    return std::nullopt;
  };
  auto outcome = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(said_key_of(outcome.error()), "import.nothingAdded");
  EXPECT_NE(import_error_text(outcome.error()).find("'Salary' could not be widened to hold "), std::string::npos);
  EXPECT_EQ(target->count(kinds::commit_edit), 0u);
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 2);
}

}  // namespace update_run_test
}  // namespace velk::import
