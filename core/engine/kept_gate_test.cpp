// What the gates keep of accounts, roles, grants and table definitions between requests: every
// change to them, made by this engine, by another engine on the file or by a connection no engine
// knows of, shows in the very next request, as if nothing had been kept.
#include <functional>

#include <fmt/format.h>

#include "core/db/files/open_database.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/engine/engine_turn.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/aside/read_aside.hpp"
#include "core/people/devices.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace kept_gate_test {

namespace t = velk::core::testing;
namespace K = kinds;

struct KeptGates : t::EngineFixture {
  std::optional<Database> behind;  // writes without any engine knowing
  std::unique_ptr<Engine> second;

  void SetUp() override {
    EngineFixture::SetUp();
    auto other = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(other) << other.error().text();
    behind.emplace(std::move(*other));
    auto another = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(another) << another.error().text();
    second = new_engine(std::move(*another));
  }

  // Runs `sql` on the connection no engine knows of.
  std::function<void()> behind_sql_of(std::string sql) {
    return [this, sql] { ASSERT_TRUE(behind->connection.exec(sql)) << sql; };
  }

  // What a caller sees of t_people: the columns and the names in id order, or the refusal's key.
  std::string seen(const Caller& who) {
    const Answer a = run(who, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}));
    if (!a) return t::said_key(a) + ": " + command_error_text(a.error());
    const RowPage& page = t::data_of<ResponseKind::rows>(*a);
    std::string out = fmt::format("{} |", fmt::join(page.columns, " "));
    for (const Row& row : page.rows) out += " " + row.values[0].as_text();
    return out;
  }
};

TEST_F(KeptGates, EveryChangeToAccountsGrantsAndDefinitionsShowsInTheNextRequest) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const Caller* who;
    std::string before;
    std::string after;
  };
  auto behind_sql = [this](std::string sql) {
    return [this, sql] { ASSERT_TRUE(behind->connection.exec(sql)) << sql; };
  };
  auto grant_by = [](Engine& by, std::optional<std::string> filter) {
    return [&by, filter] {
      const Answer a = handle_request(
          by, t::full_caller,
          Command::make<K::grant>(GrantArgs{"Clerk", "t_people", {true, false, true, false}, filter, {}}));
      ASSERT_TRUE(a) << command_error_text(a.error());
    };
  };
  const Case cases[] = {
      {"a filter lifted behind every engine",
       behind_sql("UPDATE _sys_permissions SET row_filter = NULL WHERE role_id = 4"), &t::clerk_caller,
       "name salary code | Ann", "name salary code | Ann Bob"},
      {"a filter set by another engine", grant_by(*second, "Name = 'Bob'"), &t::clerk_caller,
       "name salary code | Ann Bob", "name salary code | Bob"},
      {"a filter set by this engine", grant_by(*engine, "Name <> 'Bob'"), &t::clerk_caller, "name salary code | Bob",
       "name salary code | Ann"},
      {"and lifted again", grant_by(*engine, std::nullopt), &t::clerk_caller, "name salary code | Ann",
       "name salary code | Ann Bob"},
      {"made an administrator behind every engine", behind_sql("INSERT INTO _sys_user_roles VALUES (11, 1)"),
       &t::reader_caller, "name code | Ann Bob", "name salary code | Ann Bob"},
      {"and no longer one", behind_sql("DELETE FROM _sys_user_roles WHERE user_id = 11 AND role_id = 1"),
       &t::reader_caller, "name salary code | Ann Bob", "name code | Ann Bob"},
      {"a hidden field shown", behind_sql("UPDATE _sys_permissions SET field_access = NULL WHERE role_id = 3"),
       &t::reader_caller, "name code | Ann Bob", "name salary code | Ann Bob"},
      {"an account suspended", behind_sql("UPDATE _sys_users SET is_active = 0 WHERE id = 11"), &t::reader_caller,
       "name salary code | Ann Bob", "denied.accountGone"},
      {"reading taken away", behind_sql("UPDATE _sys_permissions SET can_read = 0 WHERE role_id = 4"), &t::clerk_caller,
       "name salary code | Ann Bob", "denied.read"},
      {"the table renamed",
       behind_sql("UPDATE _sys_table_meta SET display_name = 'Staff list' WHERE table_ident = 't_people'"),
       &t::clerk_caller, "denied.read", "denied.read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Twice, so the second answer comes from what the first kept.
    EXPECT_TRUE(seen(*c.who).starts_with(c.before)) << seen(*c.who);
    EXPECT_TRUE(seen(*c.who).starts_with(c.before)) << seen(*c.who);
    c.change();
    EXPECT_TRUE(seen(*c.who).starts_with(c.after)) << seen(*c.who);
  }
  // The refusal names the table as it is called now.
  EXPECT_NE(seen(t::clerk_caller).find("'Staff list'"), std::string::npos) << seen(t::clerk_caller);
}

// A desk's standing is kept while the file stays at one state and read again once it moves: a
// device revoked or an account made again, behind every engine or by this one, turns the very next
// request away, under the engine's lock (where a ping is answered) as on a read lane.
TEST_F(KeptGates, ADesksStandingFollowsEveryChangeToItsDeviceAndAccount) {
  const Connection& db = engine->database.connection;
  ASSERT_TRUE(people::add_device(db, "Front desk"));
  const std::int64_t device = people::read_devices(db).value()[0].id;
  const std::optional<std::string> created = db.first_text("SELECT created_at FROM _sys_users WHERE id = 11").value();
  ASSERT_TRUE(created);
  auto on_lock = [&] {
    std::scoped_lock hold(engine->mutex());
    const data::MemoTurn turn(engine->read_memo);
    return desk_standing(*engine, device, 11, created);
  };
  // A lane serves a desk's reading only while its standing holds; else the reading goes to the lock.
  auto on_lane = [&] {
    return answer_desk_aside(*engine, t::reader_caller, device, created, versions::v1_7_4,
                             Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}))
        .has_value();
  };
  using people::DeskStanding;
  struct Case {
    const char* what;
    std::function<void()> change;
    DeskStanding after;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, DeskStanding::holds},
      {"the device revoked behind every engine", behind_sql_of("UPDATE _sys_devices SET revoked = 1"),
       DeskStanding::device_revoked},
      {"and paired again", behind_sql_of("UPDATE _sys_devices SET revoked = 0"), DeskStanding::holds},
      {"the account made again behind every engine",
       behind_sql_of("UPDATE _sys_users SET created_at = '2001-01-01 00:00:00' WHERE id = 11"),
       DeskStanding::account_gone},
      {"and as it was", behind_sql_of("UPDATE _sys_users SET created_at = '" + *created + "' WHERE id = 11"),
       DeskStanding::holds},
      {"the device revoked by this engine",
       [&] { ASSERT_TRUE(run(t::full_caller, Command::make<K::revoke_device>({device}))); },
       DeskStanding::device_revoked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Twice each, so the second answer comes from what the first kept.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(on_lock(), c.after);
      EXPECT_EQ(on_lane(), c.after == DeskStanding::holds);
    }
  }
}

// The statements kept between requests read the file as it is: a table dropped behind every engine
// is not found, and one made again under the name is found with its new fields.
TEST_F(KeptGates, ATableDroppedAndMadeAgainBehindEveryEngineIsSeenAsItIsNow) {
  auto lock = [this](const Caller& who) { return run(who, Command::make<K::lock_record>({"t_people", 1})); };
  auto fields = [this] {
    const Answer a = run(t::full_caller, Command::make<K::describe_table>({"t_people"}));
    if (!a) return t::said_key(a);
    std::string out;
    for (const FieldDef& f : t::data_of<ResponseKind::table>(*a).fields) out += f.ident + " ";
    return out;
  };
  ASSERT_TRUE(lock(t::full_caller));
  ASSERT_TRUE(run(t::full_caller, Command::make<K::unlock_record>({"t_people", 1})));
  EXPECT_EQ(fields(), "name salary code ");
  EXPECT_EQ(fields(), "name salary code ");
  ASSERT_TRUE(behind->connection.exec("DROP TABLE t_people"));
  const Answer gone = lock(t::full_caller);
  ASSERT_FALSE(gone);
  EXPECT_NE(command_error_text(gone.error()).find("t_people"), std::string::npos) << command_error_text(gone.error());
  EXPECT_FALSE(run(t::full_caller, Command::make<K::describe_table>({"t_people"})));
  ASSERT_TRUE(behind->connection.exec(
      "CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, "
      "badge TEXT); INSERT INTO t_people (\"_id\", name) VALUES (1, 'Ann');"
      "DELETE FROM _sys_field_meta WHERE table_ident = 't_people' AND field_ident IN ('salary', 'code');"));
  EXPECT_TRUE(lock(t::admin_caller));
  EXPECT_EQ(fields(), "name badge ");
}

// A lock looks for its record where the table's records are read from, kept with the table's
// shape across the engine's own commits of records: a view of the table put in place, or taken
// away, behind every engine or by another engine, is where the very next lock looks.
TEST_F(KeptGates, ALockLooksForItsRecordWhereTheRecordsAreReadNow) {
  auto lock = [this](std::int64_t id) {
    const Answer a = run(t::full_caller, Command::make<K::lock_record>({"t_people", id}));
    if (!a) return t::said_key(a);
    std::string out = t::data_of<ResponseKind::lock>(*a).yours ? "granted" : "busy";
    EXPECT_TRUE(run(t::full_caller, Command::make<K::unlock_record>({"t_people", id})));
    return out;
  };
  auto kept = [this] {
    std::scoped_lock hold(engine->mutex());
    if (!engine->read_memo.refresh(engine->database.connection)) return false;
    return engine->read_memo.shape("t_people") != nullptr;
  };
  auto raise = [this] {
    const std::int64_t version =
        **engine->database.connection.first_int64("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1");
    std::vector<RowEdit> edits{row_edit::Update{1, version, {{"salary", Value::integer(7)}}}};
    ASSERT_TRUE(run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)})));
  };
  // Only Ann is read through the view, as a crafted file could describe it.
  const std::string view = "CREATE VIEW _view_t_people AS SELECT * FROM t_people WHERE name = 'Ann'";
  auto make_view = [view](Engine* by, const Connection* behind_all) {
    return [view, by, behind_all] {
      if (by == nullptr) {
        ASSERT_TRUE(behind_all->exec(view));
        return;
      }
      std::scoped_lock hold(by->mutex());
      ASSERT_TRUE(by->database.connection.exec(view));
    };
  };
  EXPECT_EQ(lock(2), "granted");
  EXPECT_TRUE(kept()) << "the shape is kept by the lock";
  raise();
  EXPECT_TRUE(kept()) << "and across a commit of records";
  EXPECT_EQ(lock(2), "granted");
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* bob;
  };
  const Case cases[] = {
      {"a view made behind every engine", make_view(nullptr, &behind->connection), "sight.noSuchRecord"},
      {"taken away by another engine",
       [this] {
         std::scoped_lock hold(second->mutex());
         ASSERT_TRUE(second->database.connection.exec("DROP VIEW _view_t_people"));
       },
       "granted"},
      {"made by another engine", make_view(second.get(), nullptr), "sight.noSuchRecord"},
      {"taken away behind every engine", behind_sql_of("DROP VIEW _view_t_people"), "granted"},
      {"made on the engine's own connection", make_view(engine.get(), nullptr), "sight.noSuchRecord"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Twice, the second from what the first kept, and once more after a commit of records.
    EXPECT_EQ(lock(2), c.bob);
    EXPECT_EQ(lock(2), c.bob);
    EXPECT_EQ(lock(1), "granted");
    raise();
    EXPECT_EQ(lock(2), c.bob);
  }
}

// A commit writes through the statements kept from the commits before it; a table made again
// behind every engine without one of their fields refuses that field and takes the others.
TEST_F(KeptGates, CommitsAfterTheTableWasMadeAgainBehindEveryEngineWriteWhatItHoldsNow) {
  auto insert = [this](std::optional<std::int64_t> salary) {
    row_edit::Insert row{{{"name", Value::text("Cy")}}};
    if (salary) row.values.emplace("salary", Value::integer(*salary));
    std::vector<RowEdit> edits{std::move(row)};
    return run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)}));
  };
  auto count = [this] { return behind->connection.first_int64("SELECT count(*) FROM t_people"); };
  for (int i = 0; i < 2; ++i) {
    const Answer paid = insert(30 + i);
    ASSERT_TRUE(paid) << command_error_text(paid.error());
    ASSERT_TRUE(insert(std::nullopt));
  }
  EXPECT_EQ(**count(), 6);
  ASSERT_TRUE(behind->connection.exec(
      "DROP TABLE t_people; CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL "
      "DEFAULT 0, name TEXT, code TEXT);"
      "DELETE FROM _sys_field_meta WHERE table_ident = 't_people' AND field_ident = 'salary';"));
  EXPECT_FALSE(insert(40));
  const Answer plain = insert(std::nullopt);
  ASSERT_TRUE(plain) << command_error_text(plain.error());
  EXPECT_EQ(**count(), 1);
  EXPECT_EQ(**behind->connection.first_text("SELECT name FROM t_people"), "Cy");
}

// The engine's own commits of records change no account, grant, device or design, so what the
// gates learnt stays kept across them; and whatever else comes after one (a grant by this engine, a
// row written on its own connection, another engine's change, a change behind every engine, a
// grant in the same turn as a commit) still shows in the very next request.
TEST_F(KeptGates, AnswersKeptAcrossOwnCommitsOfRecordsAndNoFurther) {
  const Connection& db = engine->database.connection;
  std::int64_t salary = 100;
  auto raise_by = [&](const Caller&) {
    const std::int64_t version = **db.first_int64("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1");
    std::vector<RowEdit> edits{row_edit::Update{1, version, {{"salary", Value::integer(++salary)}}}};
    return Command::make<K::commit_edit>({"t_people", std::move(edits)});
  };
  auto raise = [&](const Caller& who) {
    const Answer a = run(who, raise_by(who));
    ASSERT_TRUE(a) << command_error_text(a.error());
  };
  // Whether the clerk's standing and rights are still kept once the memo has met the file as it is.
  auto kept = [&] {
    std::scoped_lock hold(engine->mutex());
    if (!engine->read_memo.refresh(db)) return false;
    return engine->read_memo.standing(13).has_value() && engine->read_memo.rights(13, "t_people").has_value();
  };
  auto grant_by = [](Engine& by, std::optional<std::string> filter) {
    return [&by, filter] {
      const Answer a = handle_request(
          by, t::full_caller,
          Command::make<K::grant>(GrantArgs{"Clerk", "t_people", {true, false, true, false}, filter, {}}));
      ASSERT_TRUE(a) << command_error_text(a.error());
    };
  };

  EXPECT_EQ(seen(t::clerk_caller), "name salary code | Ann");
  // The clerk's first commit asks the gates under the engine's lock (a page is read on a lane).
  raise(t::clerk_caller);
  EXPECT_TRUE(kept());
  for (const Caller* who : {&t::clerk_caller, &t::full_caller, &t::clerk_caller}) raise(*who);
  EXPECT_TRUE(kept()) << "three commits of records, one after another, by the clerk and by the window";
  EXPECT_EQ(seen(t::clerk_caller), "name salary code | Ann");
  EXPECT_EQ(**behind->connection.first_int64("SELECT salary FROM t_people WHERE \"_id\" = 1"), salary);

  struct Case {
    const char* what;
    std::function<void()> change;
    std::string after;
  };
  const Case cases[] = {
      {"a filter set by this engine", grant_by(*engine, "Name = 'Bob'"), "name salary code | Bob"},
      {"the account suspended on the engine's own connection",
       [&] { ASSERT_TRUE(db.exec("UPDATE _sys_users SET is_active = 0 WHERE id = 13")); }, "denied.accountGone"},
      {"and back behind every engine", behind_sql_of("UPDATE _sys_users SET is_active = 1 WHERE id = 13"),
       "name salary code | Bob"},
      {"a filter lifted by another engine", grant_by(*second, std::nullopt), "name salary code | Ann Bob"},
      {"a filter set in the same turn as a commit",
       [&] {
         EngineTurn turn(*engine);
         ASSERT_TRUE(turn.run(t::clerk_caller, raise_by(t::clerk_caller)));
         ASSERT_TRUE(turn.run(
             t::full_caller,
             Command::make<K::grant>(GrantArgs{"Clerk", "t_people", {true, false, true, false}, "Name <> 'Ann'", {}})));
       },
       "name salary code | Bob"},
      {"the account suspended by a commit of records into the accounts, as a crafted file describes them",
       [&] {
         ASSERT_TRUE(behind->connection.exec(
             "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('_sys_users', 'Accounts');"
             "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, "
             "display_order) VALUES ('_sys_users', 'is_active', 'Active', 'integer', '{\"kind\":\"integer\"}', 1);"));
         raise(t::full_caller);
         std::vector<RowEdit> edits{row_edit::Update{13, 0, {{"is_active", Value::integer(0)}}}};
         // Refused or not, what the gates learnt before it does not outlive it.
         velk::ignore(run(t::full_caller, Command::make<K::commit_edit>({"_sys_users", std::move(edits)})),
                      "either answer is told by the next request");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raise(t::full_caller);
    c.change();
    if (c.after.empty()) {
      const bool suspended = **db.first_int64("SELECT is_active FROM _sys_users WHERE id = 13") == 0;
      EXPECT_EQ(seen(t::clerk_caller).starts_with("denied.accountGone"), suspended) << seen(t::clerk_caller);
      continue;
    }
    EXPECT_FALSE(kept()) << "everything the gates learnt is learnt again";
    EXPECT_TRUE(seen(t::clerk_caller).starts_with(c.after)) << seen(t::clerk_caller);
    raise(t::full_caller);
    EXPECT_TRUE(seen(t::clerk_caller).starts_with(c.after)) << "and after another commit of records";
  }

  // A desk's standing too: kept across a commit, and not past its device revoked on the engine's
  // own connection right after one.
  ASSERT_TRUE(people::add_device(db, "Front desk"));
  const std::int64_t device = people::read_devices(db).value()[0].id;
  const std::optional<std::string> created = db.first_text("SELECT created_at FROM _sys_users WHERE id = 13").value();
  auto standing = [&] {
    std::scoped_lock hold(engine->mutex());
    const data::MemoTurn turn(engine->read_memo);
    return desk_standing(*engine, device, 13, created);
  };
  EXPECT_EQ(standing(), people::DeskStanding::holds);
  raise(t::full_caller);
  {
    std::scoped_lock hold(engine->mutex());
    ASSERT_TRUE(engine->read_memo.refresh(db));
    EXPECT_TRUE(engine->read_memo.desk_holds(fmt::format("sharing desk {} 13 {}", device, created.value_or(""))));
  }
  raise(t::full_caller);
  ASSERT_TRUE(db.exec("UPDATE _sys_devices SET revoked = 1"));
  EXPECT_EQ(standing(), people::DeskStanding::device_revoked);
}

}  // namespace kept_gate_test
}  // namespace velk::core::engine
