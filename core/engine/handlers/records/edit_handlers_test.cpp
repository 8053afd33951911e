// Committing row edits, putting deleted records back and filling a field, through the engine.
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "core/data/writing/fill_found.hpp"
#include "core/data/writing/removed_record.hpp"
#include "core/data/found_orders/memo_modes_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace edit_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;

// Every case runs with each way the engine keeps what readings learnt, so the commits, locks and
// deletions below are seen by the readings that follow them whatever was kept.
struct EditCommands : EngineFixture, ::testing::WithParamInterface<t::MemoMode> {
  void SetUp() override {
    EngineFixture::SetUp();
    engine->read_memo = ReadMemo(t::memo_limits(GetParam()));
  }
  const Connection& db() { return engine->database.connection; }
  std::int64_t count(const std::string& sql) { return db().first_int64(sql).value().value_or(-1); }
  std::string text_of(const std::string& sql) { return db().first_text(sql).value().value_or("(null)"); }
  Answer commit(const Caller& who, std::vector<RowEdit> edits, std::string table = "t_people") {
    return run(who, Command::make<kinds::commit_edit>({std::move(table), std::move(edits)}));
  }
  Answer restore(const Caller& who, std::vector<std::int64_t> ids, std::string table = "t_people") {
    return run(who, Command::make<kinds::restore_deleted>({std::move(table), std::move(ids)}));
  }
  Answer fill(const Caller& who, std::string field, std::string formula, std::uint64_t expect,
              std::optional<Find> find = std::nullopt) {
    return run(who, Command::make<kinds::fill_field>(
                        {"t_people", std::move(find), std::move(field), std::move(formula), expect}));
  }
  // The notices published since `from`, as "kind id" texts.
  std::vector<std::string> notices_since(std::uint64_t from) {
    std::vector<std::string> out;
    for (const NewsEntry& e : engine->news) {
      if (e.seq <= from) continue;
      std::visit(
          [&](const auto& n) {
            using T = std::remove_cvref_t<decltype(n)>;
            if constexpr (std::is_same_v<T, notice::RowChanged>)
              out.push_back(fmt::format("changed {}", n.id));
            else if constexpr (std::is_same_v<T, notice::RowDeleted>)
              out.push_back(fmt::format("deleted {}", n.id));
            else if constexpr (std::is_same_v<T, notice::RecordFreed>)
              out.push_back(fmt::format("freed {}", n.id));
            else
              out.push_back("other");
          },
          static_cast<const Notice::variant&>(e.notice));
    }
    return out;
  }
  std::string people() {
    return text_of(
        "SELECT group_concat(\"_id\" || ':' || \"_version\" || ':' || name || ':' || coalesce(salary, '-'), ' ') "
        "FROM (SELECT * FROM t_people ORDER BY \"_id\")");
  }
  static RowEdit insert(std::string name, std::optional<std::int64_t> salary = std::nullopt) {
    FieldValues v{{"name", Value::text(std::move(name))}};
    if (salary) v["salary"] = Value::integer(*salary);
    return row_edit::Insert{std::move(v)};
  }
  // Orders joined to people by code, and a Payroll role that may change people but sees neither
  // their salary nor the orders' quantity.
  void add_orders_and_payroll() {
    ASSERT_TRUE(db().exec(
        "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, who TEXT, qty INTEGER);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1),"
        " ('t_orders', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2);"
        "INSERT INTO t_orders (who, qty) VALUES ('a', 3), ('a', 4);"
        "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders');"
        "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'who');"
        "INSERT INTO _sys_roles (id, name, is_admin) VALUES (5, 'Payroll', 0);"
        "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_update, row_filter, field_access) VALUES"
        " (5, 't_people', 1, 1, NULL, '{\"salary\":\"hidden\"}'),"
        " (5, 't_orders', 1, 0, NULL, '{\"qty\":\"hidden\"}');"
        "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (14, 'pay', 'Pat Payroll', 1);"
        "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (14, 5);"));
  }
  const Caller payroll{"Pat Payroll", 14, false, false};
  // A fruit field whose values come from a Fruits table (only those), a tags field of several
  // fixed lines, a field worked out by a formula, and an Editor role that may add and change
  // people outside Zed, holds the code read-only and does not see the salary.
  void add_lists_and_editor() {
    ASSERT_TRUE(db().exec(
        "CREATE TABLE t_fruits (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_fruits', 'Fruits');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_fruits', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1);"
        "INSERT INTO t_fruits (name) VALUES ('Apple'), ('Pear');"
        "ALTER TABLE t_people ADD COLUMN fruit TEXT;"
        "ALTER TABLE t_people ADD COLUMN tags TEXT CONSTRAINT \"chk_t_people_tags_0\" CHECK (1);"
        "ALTER TABLE t_people ADD COLUMN twice INTEGER GENERATED ALWAYS AS (salary * 2) VIRTUAL;"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order, formula, rules) VALUES"
        " ('t_people', 'fruit', 'Fruit', 'text', '{\"kind\":\"text\"}', 4, NULL,"
        "  '[{\"rule\":\"one_of\",\"values\":[],\"from\":{\"table\":\"t_fruits\",\"field\":\"name\",\"only\":true}}]'),"
        " ('t_people', 'tags', 'Tags', 'text', '{\"kind\":\"text\"}', 5, NULL,"
        "  '[{\"rule\":\"one_of\",\"values\":[{\"type\":\"text\",\"value\":\"red\"},"
        "{\"type\":\"text\",\"value\":\"green\"}],\"several\":true}]'),"
        " ('t_people', 'twice', 'Twice', 'integer', '{\"kind\":\"integer\"}', 6, '[Salary] * 2', NULL);"
        "UPDATE t_people SET fruit = 'Fig' WHERE \"_id\" = 1;"
        "INSERT INTO _sys_roles (id, name, is_admin) VALUES (6, 'Editor', 0);"
        "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create, can_update, row_filter, field_access) VALUES"
        " (6, 't_people', 1, 1, 1, 'name <> ''Zed''', '{\"code\":\"read_only\",\"salary\":\"hidden\"}'),"
        " (6, 't_fruits', 1, 0, 0, NULL, NULL);"
        "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (15, 'ed', 'Eve Editor', 1);"
        "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (15, 6);"));
  }
  const Caller editor{"Eve Editor", 15, false, false};
};

TEST_P(EditCommands, InsertsUpdatesAndDeletesInOneCommitWithHistoryAndNotices) {
  const std::uint64_t before = engine->notice_seq;
  std::vector<RowEdit> edits;
  for (int i = 0; i < 30; ++i) edits.push_back(insert(fmt::format("P{}", i), i));
  edits.push_back(row_edit::Update{1, 0, {{"salary", Value::integer(11)}, {"name", Value::text("Ann")}}});
  edits.push_back(row_edit::Delete{2, 0});
  auto done = commit(t::full_caller, edits);
  ASSERT_TRUE(done) << command_error_text(done.error());
  const CommitOutcome& out = data_of<ResponseKind::committed>(*done);
  ASSERT_EQ(out.inserted.size(), 30u);
  EXPECT_EQ(out.inserted.front(), 3);
  EXPECT_EQ(out.inserted.back(), 32);
  EXPECT_EQ(out.updated, 1u);
  EXPECT_EQ(out.deleted, 1u);
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 31);
  EXPECT_EQ(count("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1"), 1);
  EXPECT_EQ(text_of("SELECT _created_by || '/' || _updated_by FROM t_people WHERE \"_id\" = 3"), "Here/Here");
  EXPECT_EQ(count("SELECT last_id FROM _sys_table_meta WHERE table_ident = 't_people'"), 32);
  // Inserts: one row per value (P0 has salary 0, so two); the update: only salary changed; the delete: Bob's three.
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'added'"), 60);
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'changed'"), 1);
  EXPECT_EQ(text_of("SELECT old || ' ' || new FROM _sys_history WHERE kind = 'changed'"),
            "{\"type\":\"integer\",\"value\":10} {\"type\":\"integer\",\"value\":11}");
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'deleted' AND row_id = 2"), 3);
  const auto notes = notices_since(before);
  ASSERT_EQ(notes.size(), 32u);
  EXPECT_EQ(notes[0], "changed 3");
  EXPECT_EQ(notes[30], "changed 1");
  EXPECT_EQ(notes[31], "deleted 2");
  // Ids are never given twice, even after the highest record is deleted.
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Delete{32, 0}}));
  auto next = commit(t::full_caller, {insert("Late")});
  ASSERT_TRUE(next);
  EXPECT_EQ(data_of<ResponseKind::committed>(*next).inserted, std::vector<std::int64_t>{33});
}

TEST_P(EditCommands, EmptyBatchAndEmptyUpdateWriteNothing) {
  auto empty = commit(t::full_caller, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(data_of<ResponseKind::committed>(*empty), CommitOutcome{});
  auto nothing = commit(t::full_caller, {row_edit::Update{1, 7, {}}});
  ASSERT_TRUE(nothing) << "an empty update is not judged stale";
  EXPECT_EQ(data_of<ResponseKind::committed>(*nothing).updated, 0u);
  EXPECT_EQ(count("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1"), 0);
}

TEST_P(EditCommands, StaleVersionsAreAnsweredTogetherAndNothingStays) {
  const std::string start = people();
  struct Case {
    const char* what;
    std::vector<RowEdit> edits;
    std::vector<std::int64_t> stale;
  };
  const std::vector<Case> cases{
      {"an old version",
       {insert("New"), row_edit::Update{1, 3, {{"salary", Value::integer(1)}}}, row_edit::Delete{2, 9}},
       {1, 2}},
      {"two updates of one record",
       {row_edit::Update{1, 0, {{"salary", Value::integer(1)}}},
        row_edit::Update{1, 0, {{"salary", Value::integer(2)}}}},
       {1}},
      {"a delete then an update",
       {row_edit::Delete{1, 0}, row_edit::Update{1, 0, {{"salary", Value::integer(2)}}}},
       {1}},
      {"a record gone", {row_edit::Delete{99, 0}}, {99}},
  };
  for (const Case& c : cases) {
    auto a = commit(t::full_caller, c.edits);
    ASSERT_FALSE(a) << c.what;
    const auto* stale = std::get_if<command_error::Stale>(&a.error().kind);
    ASSERT_NE(stale, nullptr) << c.what << ": " << command_error_text(a.error());
    EXPECT_EQ(stale->table, "t_people");
    EXPECT_EQ(stale->rows, c.stale) << c.what;
    EXPECT_EQ(people(), start) << c.what;
    EXPECT_EQ(count("SELECT count(*) FROM _sys_history"), 0) << c.what;
  }
}

TEST_P(EditCommands, AFailingThirdEditLeavesRowsHistoryCountersAndLastIdAsBefore) {
  ASSERT_TRUE(db().exec("ALTER TABLE _sys_field_meta ADD COLUMN counts TEXT"));
  ASSERT_TRUE(
      db().exec("UPDATE _sys_field_meta SET counts = '{\"start\":100,\"step\":1,\"next\":100}' "
                "WHERE table_ident = 't_people' AND field_ident = 'salary'"));
  ASSERT_TRUE(commit(t::full_caller, {insert("Counted")}));
  ASSERT_EQ(text_of("SELECT salary FROM t_people WHERE name = 'Counted'"), "100") << "the counter gave the value";
  const std::string rows = people();
  const std::string counts = text_of("SELECT counts FROM _sys_field_meta WHERE field_ident = 'salary'");
  const std::int64_t history = count("SELECT count(*) FROM _sys_history");
  const std::int64_t last = count("SELECT last_id FROM _sys_table_meta WHERE table_ident = 't_people'");
  const std::uint64_t seq = engine->notice_seq;
  auto failed =
      commit(t::full_caller, {insert("Fine"), row_edit::Update{1, 0, {{"name", Value::text("Anna")}}},
                              row_edit::Insert{{{"name", Value::text("Clash")}, {"code", Value::text("a")}}}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(said_key(failed), "unique.clash");
  const auto* conflict = std::get_if<command_error::Conflict>(&failed.error().kind);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->at, std::optional<std::uint64_t>(2));
  EXPECT_EQ(people(), rows);
  EXPECT_EQ(text_of("SELECT counts FROM _sys_field_meta WHERE field_ident = 'salary'"), counts);
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history"), history);
  EXPECT_EQ(count("SELECT last_id FROM _sys_table_meta WHERE table_ident = 't_people'"), last);
  EXPECT_EQ(engine->notice_seq, seq) << "a failed commit publishes nothing";
  auto again = commit(t::full_caller, {insert("Next")});
  ASSERT_TRUE(again);
  EXPECT_EQ(data_of<ResponseKind::committed>(*again).inserted, std::vector<std::int64_t>{last + 1});
  EXPECT_EQ(text_of("SELECT salary FROM t_people WHERE name = 'Next'"), "101");
}

TEST_P(EditCommands, RefusalsCarryTheirKeysAndPositions) {
  struct Case {
    const char* what;
    const Caller* who;
    std::vector<RowEdit> edits;
    const char* key;
    std::optional<std::uint64_t> at;
  };
  const std::vector<Case> cases{
      {"reader, who may change nothing", &t::reader_caller, {insert("X")}, "denied.change", std::nullopt},
      {"clerk adds", &t::clerk_caller, {insert("X")}, "denied.addRecords", std::nullopt},
      {"clerk deletes", &t::clerk_caller, {row_edit::Delete{1, 0}}, "denied.deleteRecords", std::nullopt},
      {"clerk changes Bob, outside the filter",
       &t::clerk_caller,
       {row_edit::Update{1, 0, {{"salary", Value::integer(3)}}},
        row_edit::Update{2, 0, {{"salary", Value::integer(3)}}}},
       "sight.outside",
       1},
      {"clerk moves Ann outside the filter: allowed by the update check",
       &t::clerk_caller,
       {row_edit::Update{1, 0, {{"name", Value::text("Bob")}}}},
       "",
       std::nullopt},
      {"a required field left empty",
       &t::full_caller,
       {row_edit::Insert{{{"salary", Value::integer(1)}}}},
       "rule.required",
       0},
      {"a system column",
       &t::full_caller,
       {row_edit::Update{1, 1, {{"_version", Value::integer(5)}}}},
       "data.systemField",
       0},
      {"an unknown field",
       &t::full_caller,
       {row_edit::Update{1, 1, {{"nope", Value::integer(5)}}}},
       "schema.noSuchField",
       0},
  };
  for (const Case& c : cases) {
    const std::string start = people();
    auto a = commit(*c.who, c.edits);
    if (*c.key == '\0') {
      EXPECT_TRUE(a) << c.what << ": " << (a ? "" : command_error_text(a.error()));
      continue;
    }
    ASSERT_FALSE(a) << c.what;
    EXPECT_EQ(said_key(a), c.key) << c.what << ": " << command_error_text(a.error());
    std::optional<std::uint64_t> at;
    std::visit(
        [&](const auto& e) {
          if constexpr (requires { e.at; }) at = e.at;
        },
        a.error().kind);
    EXPECT_EQ(at, c.at) << c.what;
    EXPECT_EQ(people(), start) << c.what;
  }
}

// Another's lock on a record the caller's role keeps out of sight tells nothing of it: the commit is
// refused as one of a free record out of sight is. A lock on a record in sight still stops it.
TEST_P(EditCommands, ALockOnARecordOutOfSightIsToldAsTheRecordOutOfSight) {
  const auto change = [&](std::int64_t id) {
    return commit(t::clerk_caller, {row_edit::Update{id, 0, {{"salary", Value::integer(7)}}}});
  };
  const auto free_bob = change(2);
  ASSERT_FALSE(free_bob);
  ASSERT_EQ(said_key(free_bob), "sight.outside");
  for (std::int64_t id : {1, 2}) ASSERT_TRUE(run(t::admin_caller, Command::make<kinds::lock_record>({"t_people", id})));
  const auto locked_bob = change(2);
  ASSERT_FALSE(locked_bob);
  EXPECT_EQ(said_key(locked_bob), "sight.outside");
  EXPECT_EQ(command_error_text(locked_bob.error()), command_error_text(free_bob.error()));
  const auto locked_ann = change(1);
  ASSERT_FALSE(locked_ann);
  EXPECT_EQ(said_key(locked_ann), "lock.held");
}

TEST_P(EditCommands, LocksOfOthersStopTheCommitAndTheWritersLocksAreFreed) {
  auto lock = [&](const Caller& who, std::int64_t id) {
    ASSERT_TRUE(run(who, Command::make<kinds::lock_record>({"t_people", id})));
  };
  lock(t::admin_caller, 1);
  auto held = commit(t::full_caller, {insert("X"), row_edit::Update{1, 0, {{"salary", Value::integer(1)}}}});
  ASSERT_FALSE(held);
  EXPECT_EQ(said_key(held), "lock.held");
  EXPECT_EQ(std::get<command_error::Invalid>(held.error().kind).at, std::optional<std::uint64_t>(1));
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 2);
  // A lock that ran out is told as freed at the next request, and the writer's own locks all go after the commit.
  now += std::chrono::seconds(61);
  const std::uint64_t lapsed = engine->notice_seq;
  lock(t::full_caller, 2);
  EXPECT_EQ(notices_since(lapsed), (std::vector<std::string>{"freed 1", "other"}));
  const std::uint64_t before = engine->notice_seq;
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Update{1, 0, {{"salary", Value::integer(1)}}}}));
  EXPECT_EQ(notices_since(before), (std::vector<std::string>{"changed 1", "freed 2"}));
  EXPECT_TRUE(engine->locks.empty());
}

TEST_P(EditCommands, DeletedRecordsComeBackWholeOnce) {
  ASSERT_TRUE(db().exec("UPDATE t_people SET \"_version\" = 4, _created_by = 'Old', salary = NULL WHERE \"_id\" = 2"));
  const std::string bob = text_of("SELECT \"_version\" || _created_by || name || code FROM t_people WHERE \"_id\" = 2");
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Delete{2, 4}}));
  ASSERT_EQ(engine->recently_deleted.size(), 1u);
  const std::uint64_t before = engine->notice_seq;
  auto back = restore(t::full_caller, {2});
  ASSERT_TRUE(back) << command_error_text(back.error());
  EXPECT_EQ(data_of<ResponseKind::committed>(*back), (CommitOutcome{{2}, 0, 0}));
  EXPECT_EQ(text_of("SELECT \"_version\" || _created_by || name || code FROM t_people WHERE \"_id\" = 2"), bob);
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'restored' AND row_id = 2"), 2) << "name and code";
  EXPECT_EQ(notices_since(before), std::vector<std::string>{"changed 2"});
  EXPECT_TRUE(engine->recently_deleted.empty());
  EXPECT_EQ(said_key(restore(t::full_caller, {2})), "undelete.gone");
  auto none = restore(t::full_caller, {});
  ASSERT_TRUE(none);
  EXPECT_EQ(data_of<ResponseKind::committed>(*none), CommitOutcome{});
}

TEST_P(EditCommands, RestoreRefusalsLeaveTheCopies) {
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Delete{1, 0}, row_edit::Delete{2, 0}}));
  struct Case {
    const char* what;
    const Caller* who;
    std::vector<std::int64_t> ids;
    const char* key;
  };
  for (const Case& c : {Case{"an id twice", &t::full_caller, {1, 1}, "undelete.placeTaken"},
                        Case{"one id never deleted", &t::full_caller, {1, 7}, "undelete.gone"},
                        Case{"no create right", &t::clerk_caller, {1}, "denied.addRecords"}}) {
    EXPECT_EQ(said_key(restore(*c.who, c.ids)), c.key) << c.what;
    EXPECT_EQ(count("SELECT count(*) FROM t_people"), 0) << c.what;
    EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'restored'"), 0) << c.what;
  }
  // Another record took the unique code meanwhile.
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Insert{{{"name", Value::text("New")}, {"code", Value::text("a")}}}}));
  EXPECT_EQ(said_key(restore(t::full_caller, {1})), "unique.clash");
  EXPECT_EQ(engine->recently_deleted.size(), 2u);
  // Ages: 899 seconds is still kept, 900 is not.
  now += std::chrono::seconds(899);
  EXPECT_TRUE(restore(t::full_caller, {2}));
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Delete{2, 0}}));
  now += std::chrono::seconds(900);
  EXPECT_EQ(said_key(restore(t::full_caller, {2})), "undelete.gone");
}

// A record out of the role's sight is answered as one never deleted: that it was there is not the
// clerk's to learn. One in sight comes back.
TEST_P(EditCommands, ARoleMayPutBackOnlyRecordsInsideItsFilter) {
  ASSERT_TRUE(db().exec("UPDATE _sys_permissions SET can_create = 1, can_delete = 1 WHERE role_id = 4"));
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Delete{2, 0}}));
  const auto outside = restore(t::clerk_caller, {2});
  const auto never = restore(t::clerk_caller, {9});
  ASSERT_FALSE(outside);
  ASSERT_FALSE(never);
  EXPECT_EQ(said_key(outside), "undelete.gone");
  std::string as_never = command_error_text(never.error());
  for (auto at = as_never.find('9'); at != std::string::npos; at = as_never.find('9')) as_never.replace(at, 1, "2");
  EXPECT_EQ(command_error_text(outside.error()), as_never);
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 1);
  EXPECT_EQ(engine->recently_deleted.size(), 1u) << "the copy stays for those who see it";
  EXPECT_TRUE(restore(t::full_caller, {2}));
  ASSERT_TRUE(commit(t::clerk_caller, {row_edit::Delete{1, 0}}));
  EXPECT_TRUE(restore(t::clerk_caller, {1}));
}

TEST_P(EditCommands, NamesThatNeedQuotingSurviveADeleteAndItsPuttingBack) {
  ASSERT_TRUE(db().exec(
      "CREATE TABLE \"t o\"\"dd\" (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
      "\"or\"\"der\" TEXT, \"select\" INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t o\"dd', 'Odd');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t o\"dd', 'or\"der', 'Order', 'text', '{\"kind\":\"text\"}', 1),"
      " ('t o\"dd', 'select', 'Select', 'integer', '{\"kind\":\"integer\"}', 2);"));
  const std::string odd = "t o\"dd";
  auto added =
      commit(t::full_caller, {row_edit::Insert{{{"or\"der", Value::text("x")}, {"select", Value::integer(4)}}}}, odd);
  ASSERT_TRUE(added) << command_error_text(added.error());
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Update{1, 0, {{"or\"der", Value::text("y")}}}}, odd));
  auto gone = commit(t::full_caller, {row_edit::Delete{1, 1}}, odd);
  ASSERT_TRUE(gone) << command_error_text(gone.error());
  ASSERT_EQ(engine->recently_deleted.size(), 1u);
  auto back = restore(t::full_caller, {1}, odd);
  ASSERT_TRUE(back) << command_error_text(back.error());
  EXPECT_EQ(text_of("SELECT \"or\"\"der\" || \"select\" || \"_version\" FROM \"t o\"\"dd\""), "y41");
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'restored'"), 2);
}

TEST(RemovedRecordText, EveryStorageClassComesBackExactly) {
  const RemovedRecord r{{"_id", "a", "b", "c", "d", "e"},
                        {SqlValue(std::int64_t{-9007199254740993}), SqlValue(0.1), SqlValue(std::string("\xff\"q")),
                         SqlValue(SqlBlob{{0, 255, 7}}), SqlValue(SqlNull{}), SqlValue(std::string())},
                        -4};
  EXPECT_EQ(removed_record_from_text(removed_record_text(r)), r);
  EXPECT_EQ(removed_record_from_text("[[\"1\"],[\"x\"]]"), std::nullopt);
}

TEST_P(EditCommands, FillWithAConstantAndAFormulaOverFoundRecords) {
  const std::uint64_t before = engine->notice_seq;
  auto all = fill(t::full_caller, "salary", "[Salary] * 2", 2);
  ASSERT_TRUE(all) << command_error_text(all.error());
  EXPECT_EQ(data_of<ResponseKind::filled>(*all).changed, 2u);
  EXPECT_EQ(people(), "1:1:Ann:20 2:1:Bob:40");
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'changed' AND field_ident = 'salary'"), 2);
  EXPECT_EQ(notices_since(before), (std::vector<std::string>{"changed 1", "changed 2"}));
  const Find ann{{FindRequest{{Criterion{.field = "name", .test = test::Is{Value::text("Ann")}}}}}};
  auto one = fill(t::full_caller, "salary", "7", 1, ann);
  ASSERT_TRUE(one) << command_error_text(one.error());
  EXPECT_EQ(people(), "1:2:Ann:7 2:1:Bob:40");
  // The same value everywhere changes nothing, not even a held record.
  ASSERT_TRUE(run(t::admin_caller, Command::make<kinds::lock_record>({"t_people", 1})));
  auto same = fill(t::full_caller, "salary", "7", 1, ann);
  ASSERT_TRUE(same);
  EXPECT_EQ(data_of<ResponseKind::filled>(*same).changed, 0u);
  EXPECT_EQ(said_key(fill(t::full_caller, "salary", "8", 1, ann)), "fill.heldNamed");
  EXPECT_EQ(said_key(fill(t::full_caller, "salary", "8", 2)), "fill.heldNamed");
  EXPECT_EQ(people(), "1:2:Ann:7 2:1:Bob:40") << "records before the held one are not changed either";
  auto nobody = fill(t::full_caller, "salary", "8", 0,
                     Find{{FindRequest{{Criterion{.field = "name", .test = test::Is{Value::text("Zed")}}}}}});
  ASSERT_TRUE(nobody);
  EXPECT_EQ(data_of<ResponseKind::filled>(*nobody).changed, 0u);
}

TEST_P(EditCommands, FillRefusals) {
  struct Case {
    const char* what;
    const Caller* who;
    const char* field;
    const char* formula;
    std::uint64_t expect;
    const char* key;
  };
  for (const Case& c : {
           Case{"count moved", &t::full_caller, "salary", "3", 3, "fill.countChanged"},
           Case{"no such field", &t::full_caller, "nope", "3", 2, "schema.noSuchField"},
           Case{"text for a number", &t::full_caller, "salary", "[Name]", 2, "fill.formulaBroken"},
           Case{"unique clash", &t::full_caller, "code", "'same'", 2, "fill.refusedNamed"},
           Case{"reader, who may change nothing", &t::reader_caller, "name", "'x'", 2, "denied.change"},
       }) {
    const std::string start = people();
    auto a = fill(*c.who, c.field, c.formula, c.expect);
    EXPECT_EQ(said_key(a), c.key) << c.what << ": " << (a ? "" : command_error_text(a.error()));
    EXPECT_EQ(people(), start) << c.what;
  }
  // The clerk sees only Ann.
  auto clerk = fill(t::clerk_caller, "salary", "5", 1);
  ASSERT_TRUE(clerk) << command_error_text(clerk.error());
  EXPECT_EQ(people(), "1:1:Ann:5 2:0:Bob:20");
}

TEST_P(EditCommands, AFillFormulaSeesOnlyWhatTheCallersRoleSees) {
  add_orders_and_payroll();
  auto full = fill(t::full_caller, "salary", "SUMOF(Orders, Qty)", 2);
  ASSERT_TRUE(full) << command_error_text(full.error());
  EXPECT_EQ(people(), "1:1:Ann:7 2:1:Bob:0");
  for (const char* formula : {"'x' & SUMOF(Orders, Qty)", "'x' & [Salary]"}) {
    const std::string start = people();
    auto hidden = fill(payroll, "code", formula, 2);
    EXPECT_EQ(said_key(hidden), "fill.formulaBroken")
        << formula << ": " << (hidden ? "" : command_error_text(hidden.error()));
    EXPECT_EQ(people(), start);
    auto seen = fill(t::full_caller, "code", formula, 2);
    EXPECT_TRUE(seen) << "the same formula works for a caller who sees everything: "
                      << (seen ? "" : command_error_text(seen.error()));
  }
  auto counted = fill(payroll, "code", "'c' & COUNTOF(Orders)", 1,
                      Find{{FindRequest{{Criterion{.field = "name", .test = test::Is{Value::text("Ann")}}}}}});
  EXPECT_TRUE(counted) << "what the role sees of the far table still counts: "
                       << (counted ? "" : command_error_text(counted.error()));
}

// The record's own id is in sight of anyone who reads the table, so a join on it reaches as far
// for a role as for full rights, on either side; a join on a hidden field still does not.
TEST_P(EditCommands, AFillFormulaReachesAcrossAJoinOnTheRecordsOwnId) {
  add_orders_and_payroll();
  ASSERT_TRUE(db().exec(
      "ALTER TABLE t_orders ADD COLUMN person INTEGER;"
      "ALTER TABLE t_people ADD COLUMN last_order INTEGER;"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_orders', 'person', 'Person', 'integer', '{\"kind\":\"integer\"}', 3),"
      " ('t_people', 'last_order', 'Last order', 'integer', '{\"kind\":\"integer\"}', 4);"
      "UPDATE t_orders SET person = 1; UPDATE t_people SET last_order = 2 WHERE \"_id\" = 1;"
      "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES"
      " (2, 'Placed', 't_people', 't_orders'), (3, 'Latest', 't_people', 't_orders'), (4, 'Paid', 't_people', 't_orders');"
      "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES"
      " (2, 0, '_id', 'person'), (3, 0, 'last_order', '_id'), (4, 0, 'salary', '_id');"));
  struct Case {
    const char* formula;
    const char* codes;
  };
  for (const Case& c : {Case{"'c' & COUNTOF(Placed)", "c2 c0"}, Case{"'l' & COUNTOF(Latest)", "l1 l0"}}) {
    auto filled = fill(payroll, "code", c.formula, 2);
    ASSERT_TRUE(filled) << c.formula << ": " << command_error_text(filled.error());
    EXPECT_EQ(text_of("SELECT group_concat(code, ' ') FROM (SELECT code FROM t_people ORDER BY \"_id\")"), c.codes)
        << c.formula;
  }
  auto hidden = fill(payroll, "code", "'p' & COUNTOF(Paid)", 2);
  EXPECT_EQ(said_key(hidden), "fill.formulaBroken") << "a join on the hidden salary stays out of the role's reach";
}

TEST_P(EditCommands, AFillFindOnAHiddenFieldIsRefusedLikeEveryFind) {
  add_orders_and_payroll();
  auto on = [](const char* field, std::optional<std::string> via) {
    return Find{
        {FindRequest{{Criterion{.field = field, .via = std::move(via), .test = test::MoreThan{Value::integer(0)}}}}}};
  };
  struct Case {
    const char* what;
    Find find;
    std::uint64_t found;
  };
  for (const Case& c : {Case{"hidden here", on("salary", std::nullopt), 2},
                        Case{"hidden at the far table", on("qty", std::string("Orders")), 1}}) {
    const std::string start = people();
    auto a = fill(payroll, "code", "'x'", c.found, c.find);
    EXPECT_EQ(said_key(a), "denied.searchHidden") << c.what << ": " << (a ? "" : command_error_text(a.error()));
    EXPECT_EQ(said_key(run(payroll, Command::make<kinds::found_ids>({"t_people", c.find, {}}))), "denied.searchHidden")
        << c.what << ": the same refusal as a read";
    EXPECT_EQ(people(), start) << c.what;
    auto full = fill(t::full_caller, "name", "[Name]", c.found, c.find);
    EXPECT_TRUE(full) << c.what << ": full rights search anything: " << (full ? "" : command_error_text(full.error()));
  }
}

TEST_P(EditCommands, StoredBytesAreKeptExactlyOrTheEditIsRefused) {
  // Ann's name holds bytes that are not UTF-8; Bob's is a blob.
  ASSERT_TRUE(
      db().exec("UPDATE t_people SET name = CAST(X'416EC3' AS TEXT) WHERE \"_id\" = 1;"
                "UPDATE t_people SET name = X'00FF0A' WHERE \"_id\" = 2;"));
  auto stored = [&](std::int64_t id) {
    return text_of(fmt::format("SELECT typeof(name) || ':' || hex(name) FROM t_people WHERE \"_id\" = {}", id));
  };
  const std::int64_t history = count("SELECT count(*) FROM _sys_history");
  struct Case {
    const char* what;
    RowEdit edit;
  };
  for (const Case& c : {Case{"delete", row_edit::Delete{1, 0}},
                        Case{"update with history", row_edit::Update{1, 0, {{"name", Value::text("Ann")}}}}}) {
    auto a = commit(t::full_caller, {c.edit});
    ASSERT_FALSE(a) << c.what << ": a copy or an old value would differ from what is stored";
    EXPECT_NE(command_error_text(a.error()).find("not valid UTF-8"), std::string::npos)
        << command_error_text(a.error());
    EXPECT_EQ(stored(1), "text:416EC3") << c.what;
  }
  EXPECT_TRUE(engine->recently_deleted.empty());
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history"), history);
  auto filled = fill(t::full_caller, "name", "'Ann'", 1,
                     Find{{FindRequest{{Criterion{.field = "_id", .test = test::Is{Value::integer(1)}}}}}});
  ASSERT_FALSE(filled) << "the fill would note an altered old value";
  EXPECT_NE(command_error_text(filled.error()).find("not valid UTF-8"), std::string::npos)
      << command_error_text(filled.error());
  EXPECT_EQ(stored(1), "text:416EC3");

  ASSERT_TRUE(commit(t::full_caller, {row_edit::Delete{2, 0}}));
  ASSERT_TRUE(restore(t::full_caller, {2}));
  EXPECT_EQ(stored(2), "blob:00FF0A") << "a blob comes back bit for bit";
}

TEST_P(EditCommands, WrittenValuesPassTheListsRolesAndFormulaChecks) {
  add_lists_and_editor();
  auto fruit_insert = [](const char* name, const char* fruit) -> RowEdit {
    return row_edit::Insert{{{"name", Value::text(name)}, {"fruit", Value::text(fruit)}}};
  };
  auto tags_update = [](const char* tags) -> RowEdit { return row_edit::Update{2, 0, {{"tags", Value::text(tags)}}}; };
  struct Case {
    const char* what;
    const Caller* who;
    std::vector<RowEdit> edits;
    const char* key;
    std::optional<std::uint64_t> at;
  };
  const std::vector<Case> cases{
      {"a fruit off the list", &t::full_caller, {insert("X"), fruit_insert("Y", "Plum")}, "rule.notOnTableList", 1},
      {"a value that left the list cannot be added",
       &t::full_caller,
       {fruit_insert("Y", "Fig")},
       "rule.notOnTableList",
       0},
      {"an empty line among the tags", &t::full_caller, {tags_update("red\n\ngreen")}, "rule.emptyLine", 0},
      {"tags match exactly", &t::full_caller, {tags_update("Red")}, "rule.lineNotOnList", 0},
      {"a field worked out by a formula",
       &t::full_caller,
       {row_edit::Update{2, 0, {{"twice", Value::integer(4)}}}},
       "data.formulaField",
       0},
      {"a field the role holds read-only",
       &editor,
       {insert("X"), row_edit::Update{2, 0, {{"code", Value::text("z")}}}},
       "sight.readOnlyField",
       1},
      {"a field the role hides is no field",
       &editor,
       {row_edit::Update{2, 0, {{"salary", Value::integer(1)}}}},
       "schema.noSuchField",
       0},
      {"a record added outside the role's records", &editor, {insert("X"), insert("Zed")}, "sight.outsideAdding", 1},
  };
  for (const Case& c : cases) {
    const std::string start = people();
    const std::int64_t records = count("SELECT count(*) FROM t_people");
    auto a = commit(*c.who, c.edits);
    ASSERT_FALSE(a) << c.what;
    EXPECT_EQ(said_key(a), c.key) << c.what << ": " << command_error_text(a.error());
    std::optional<std::uint64_t> at;
    std::visit(
        [&](const auto& e) {
          if constexpr (requires { e.at; }) at = e.at;
        },
        a.error().kind);
    EXPECT_EQ(at, c.at) << c.what;
    EXPECT_EQ(people(), start) << c.what;
    EXPECT_EQ(count("SELECT count(*) FROM t_people"), records) << c.what;
  }
  // What passes: the list's spelling, a value kept from before, several lines in list order.
  auto kept =
      commit(t::full_caller, {fruit_insert("Cy", "pEAR"), row_edit::Update{1, 0, {{"fruit", Value::text("Fig")}}},
                              tags_update("green\nred\ngreen")});
  ASSERT_TRUE(kept) << command_error_text(kept.error());
  EXPECT_EQ(text_of("SELECT group_concat(coalesce(fruit, '-') || '/' || coalesce(tags, '-'), ' ') FROM "
                    "(SELECT * FROM t_people ORDER BY \"_id\")"),
            "Fig/- -/red\ngreen Pear/-");
}

TEST_P(EditCommands, FillChecksAndItsWordingOfARecord) {
  add_lists_and_editor();
  const Find first{{FindRequest{{Criterion{.field = "_id", .test = test::Is{Value::integer(1)}}}}}};
  // The key of the reason a refusal carries, if any.
  auto part = [](const Answer& a) -> std::string {
    const Said* s = a ? nullptr : error_said(a.error());
    if (s == nullptr) return "";
    for (const char* name : {"whyKey", "reasonKey"}) {
      if (auto it = s->params.find(name); it != s->params.end()) return it->second;
    }
    return "";
  };
  struct Case {
    const char* what;
    const Caller* who;
    const char* field;
    const char* formula;
    std::uint64_t expect;
    const char* key;
    const char* part;
  };
  const auto check = [&](const Case& c, std::optional<Find> find) {
    const std::string start = people();
    auto a = fill(*c.who, c.field, c.formula, c.expect, find);
    EXPECT_EQ(said_key(a), c.key) << c.what << ": " << (a ? "" : command_error_text(a.error()));
    EXPECT_EQ(part(a), c.part) << c.what;
    EXPECT_EQ(people(), start) << c.what;
  };
  for (const Case& c : {
           Case{"a field worked out by a formula", &t::full_caller, "twice", "1", 2, "data.formulaField", ""},
           Case{"a field the role holds read-only", &editor, "code", "'z'", 2, "sight.readOnlyField", ""},
           Case{"a number for a text field", &t::full_caller, "code", "1 + 2", 2, "fill.formulaBroken",
                "fill.worksOutAs"},
           Case{"a fruit off the list, on a named record", &t::full_caller, "fruit", "'Plum'", 2, "fill.refusedNamed",
                "rule.notOnTableList"},
       }) {
    check(c, std::nullopt);
  }
  // Ann has no text that names her: the refusals give her number.
  ASSERT_TRUE(db().exec("UPDATE t_people SET name = ' ', code = NULL, fruit = NULL WHERE \"_id\" = 1"));
  check(Case{"a fruit off the list, on a record without a name", &t::full_caller, "fruit", "'Plum'", 1,
             "fill.refusedNumbered", "rule.notOnTableList"},
        first);
  auto refused = fill(t::full_caller, "fruit", "'Plum'", 1, first);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      command_error_text(refused.error()),
      "invalid request: 'Fruit' was set on no record: record 1 would not take it — 'Plum' is not on the list for 'Fruit', which is "
      "kept in 'Fruits'. Choose a value from the list, or add it to 'Fruits' first.");
  ASSERT_TRUE(run(t::admin_caller, Command::make<kinds::lock_record>({"t_people", 1})));
  check(
      Case{"a record without a name held by someone else", &t::full_caller, "salary", "99", 1, "fill.heldNumbered", ""},
      first);
  auto held = fill(t::full_caller, "salary", "99", 1, first);
  ASSERT_FALSE(held);
  EXPECT_EQ(command_error_text(held.error()),
            "invalid request: Ada Admin is editing record 1, so nothing was set — try again when they have finished");
  // The list's spelling is what a fill stores.
  auto spelled = fill(t::full_caller, "fruit", "'pear'", 1,
                      Find{{FindRequest{{Criterion{.field = "_id", .test = test::Is{Value::integer(2)}}}}}});
  ASSERT_TRUE(spelled) << command_error_text(spelled.error());
  EXPECT_EQ(text_of("SELECT fruit FROM t_people WHERE \"_id\" = 2"), "Pear");
}

TEST_P(EditCommands, TwoEnginesOnOneFileLoseNoUpdate) {
  auto second_db = open_database_file(folder / "test.vlk", rebuild_view_at_opening);
  ASSERT_TRUE(second_db) << second_db.error().text();
  auto second = new_engine(std::move(*second_db));
  // Each engine adds 1 to Ann's salary 25 times, reading the version first and trying again when
  // the other got in between.
  auto add_ones = [](Engine& e, int* tries) {
    for (int done = 0; done < 25;) {
      ++*tries;
      std::int64_t version = 0;
      std::int64_t salary = 0;
      {
        std::lock_guard lock(e.mutex());
        auto stmt = e.database.connection.prepare("SELECT \"_version\", salary FROM t_people WHERE \"_id\" = 1");
        if (!stmt || !stmt->step().value_or(false)) continue;
        version = stmt->column_int64(0);
        salary = stmt->column_int64(1);
      }
      auto a =
          handle_request(e, t::full_caller,
                         Command::make<kinds::commit_edit>(
                             {"t_people", {row_edit::Update{1, version, {{"salary", Value::integer(salary + 1)}}}}}));
      if (a) ++done;
    }
  };
  int tries_a = 0;
  int tries_b = 0;
  std::thread other([&] { add_ones(*second, &tries_b); });
  add_ones(*engine, &tries_a);
  other.join();
  EXPECT_EQ(count("SELECT salary FROM t_people WHERE \"_id\" = 1"), 60);
  EXPECT_EQ(count("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1"), 50);
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history WHERE kind = 'changed' AND row_id = 1"), 50);
}

TEST(FillSource, PlainNumbers) {
  struct Case {
    const char* text;
    bool plain;
  };
  for (const Case c :
       {Case{"12.5", true}, Case{" +.5 ", true}, Case{"5.", true}, Case{"-3", true}, Case{".", false}, Case{"-", false},
        Case{"1.2.3", false}, Case{"1e5", false}, Case{"12 000", false}, Case{"", false}, Case{"[Salary]", false}}) {
    EXPECT_EQ(looks_like_plain_number(c.text), c.plain) << c.text;
  }
  EXPECT_TRUE(looks_like_plain_number("0." + std::string(255, '1')));
  EXPECT_FALSE(looks_like_plain_number("0." + std::string(256, '1')));
}

TEST_P(EditCommands, AnAmountIsSetExactlyWithoutTheFormulaLanguage) {
  ASSERT_TRUE(db().exec(
      "ALTER TABLE t_people ADD COLUMN amount INTEGER;"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_people', 'amount', 'Amount', 'decimal', '{\"kind\":\"decimal\",\"scale\":2}', 4);"));
  struct Case {
    const char* text;
    const char* stored;
  };
  for (const Case c : {Case{"12.5", "1250"}, Case{"+.5", "50"}, Case{"5.", "500"}, Case{"-3", "-300"}}) {
    auto a = fill(t::full_caller, "amount", c.text, 2);
    ASSERT_TRUE(a) << c.text << ": " << command_error_text(a.error());
    EXPECT_EQ(text_of("SELECT group_concat(amount, ' ') FROM t_people"), std::string(c.stored) + " " + c.stored)
        << c.text;
  }
  const std::string start = people();
  auto precise = fill(t::full_caller, "amount", "12.345", 2);
  ASSERT_FALSE(precise);
  EXPECT_NE(said_key(precise), "fill.formulaBroken") << "refused as an amount, not as a formula";
  EXPECT_EQ(said_key(precise), "value.tooPrecise");
  EXPECT_EQ(people(), start);
}

TEST_P(EditCommands, OnlyTheLatestFiveHundredDeletionsAreKept) {
  std::vector<RowEdit> adds;
  for (int i = 0; i < 499; ++i) adds.push_back(insert(fmt::format("P{}", i)));
  ASSERT_TRUE(commit(t::full_caller, adds));
  std::vector<RowEdit> deletes;
  for (std::int64_t id = 1; id <= 501; ++id) deletes.push_back(row_edit::Delete{id, 0});
  ASSERT_TRUE(commit(t::full_caller, deletes));
  EXPECT_EQ(engine->recently_deleted.size(), 500u);
  // The first one went to make room for the last: it is told as pushed out, not as gone long ago.
  EXPECT_EQ(said_key(restore(t::full_caller, {1})), "undelete.pushedOut");
  // A copy pushed out can no longer be judged against a role's filter: to a role that narrows the
  // table it is told as one never deleted, which is what a record out of its sight is told.
  ASSERT_TRUE(db().exec("UPDATE _sys_permissions SET can_create = 1 WHERE role_id = 4"));
  EXPECT_EQ(said_key(restore(t::clerk_caller, {1})), "undelete.gone");
  EXPECT_TRUE(restore(t::full_caller, {2, 501}));
}

// A commit keeps the design it read for the next commit while only the engine's own commits of
// row edits came between. A change by another connection, by the engine's connection outside a
// commit, or one rolled back around a commit that ran inside its transaction, is read again.
TEST_P(EditCommands, ACommitReadsTheDesignAgainOnceAnythingElseChangedTheFile) {
  const auto refusal_of_empty_name = [&] {
    auto a = commit(t::full_caller, {row_edit::Insert{{{"salary", Value::integer(1)}}}});
    return a ? std::string("(answered)") : command_error_text(a.error());
  };
  const auto name_shown_as = [&](const Connection& on, const char* shown) {
    return on.exec(
        fmt::format("UPDATE _sys_field_meta SET display_name = '{}' WHERE table_ident = 't_people' AND "
                    "field_ident = 'name'",
                    shown));
  };
  ASSERT_TRUE(commit(t::full_caller, {insert("Cy")}));
  const std::size_t reads = engine->write_shapes.reads();
  ASSERT_TRUE(commit(t::full_caller, {insert("Di", 4)}));
  ASSERT_TRUE(commit(t::full_caller, {row_edit::Update{1, 0, {{"salary", Value::integer(11)}}}}));
  ASSERT_FALSE(commit(t::full_caller, {row_edit::Update{1, 0, {{"salary", Value::integer(12)}}}})) << "stale";
  EXPECT_NE(refusal_of_empty_name().find("'Name'"), std::string::npos) << refusal_of_empty_name();
  EXPECT_EQ(engine->write_shapes.reads(), reads) << "kept across commits and refusals";
  EXPECT_EQ(people(), "1:1:Ann:11 2:0:Bob:20 3:0:Cy:- 4:0:Di:4");
  EXPECT_EQ(count("SELECT count(*) FROM _sys_history"), 4);

  auto other = open_database_file(folder / "test.vlk", rebuild_view_at_opening);
  ASSERT_TRUE(other) << other.error().text();
  ASSERT_TRUE(name_shown_as(other->connection, "Full name"));
  EXPECT_NE(refusal_of_empty_name().find("'Full name'"), std::string::npos) << refusal_of_empty_name();

  ASSERT_TRUE(name_shown_as(db(), "Given name"));
  EXPECT_NE(refusal_of_empty_name().find("'Given name'"), std::string::npos) << refusal_of_empty_name();

  ASSERT_TRUE(db().exec("BEGIN"));
  ASSERT_TRUE(name_shown_as(db(), "Passing name"));
  {
    std::lock_guard hold(engine->mutex());
    auto refused = handle_request_locked(
        *engine, t::full_caller,
        Command::make<kinds::commit_edit>({"t_people", {row_edit::Insert{{{"salary", Value::integer(1)}}}}}));
    ASSERT_FALSE(refused);
    EXPECT_NE(command_error_text(refused.error()).find("'Passing name'"), std::string::npos)
        << command_error_text(refused.error());
    auto inside = handle_request_locked(*engine, t::full_caller,
                                        Command::make<kinds::commit_edit>({"t_people", {insert("Eve")}}));
    ASSERT_TRUE(inside) << command_error_text(inside.error());
  }
  ASSERT_TRUE(db().exec("ROLLBACK"));
  EXPECT_NE(refusal_of_empty_name().find("'Given name'"), std::string::npos) << refusal_of_empty_name();
  EXPECT_EQ(count("SELECT count(*) FROM t_people WHERE name = 'Eve'"), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMemo, EditCommands, t::all_memo_modes, t::memo_mode_name);

}  // namespace edit_handlers_test
}  // namespace velk::core::engine
