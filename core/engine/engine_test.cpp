// The engine from a real file: listing commands, news, locks, maintenance, rights, faults and re-entry.
#include "core/engine/rows/command_gates.hpp"
#include "core/engine/dispatch.hpp"
#include "core/engine/engine.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

#include <stdexcept>

#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::engine {
namespace engine_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;

Command lock(std::int64_t id) { return Command::make<kinds::lock_record>({"t_people", id}); }
Command unlock(std::int64_t id) { return Command::make<kinds::unlock_record>({"t_people", id}); }
Command catch_up(std::uint64_t seen) { return Command::make<kinds::catch_up>({seen}); }
Command enter() { return Command::make<kinds::enter_maintenance>(); }

News news_of(const Answer& a) { return data_of<ResponseKind::news>(a.value()); }

TEST_F(EngineFixture, TextRoadAnswersTheListingCommandsFromTheFile) {
  EXPECT_EQ(text(t::reader_caller, R"({"command":"ping","args":{"token":"t\u00e9"}})"),
            "{\"response\":\"pong\",\"data\":{\"token\":\"t\xC3\xA9\"}}");
  const std::string db = text(t::reader_caller, R"({"command":"describe_database"})");
  EXPECT_NE(db.find("\"display_name\":\"Test Base\""), std::string::npos) << db;
  EXPECT_NE(db.find("\"table_count\":1"), std::string::npos) << db;
  EXPECT_NE(db.find("\"maintenance\":null"), std::string::npos) << db;
  EXPECT_EQ(db.find("share_on_open"), std::string::npos) << db;
  EXPECT_EQ(text(t::clerk_caller, R"({"command":"list_tables"})"),
            "{\"response\":\"tables\",\"data\":[{\"ident\":\"t_people\",\"display_name\":\"People\","
            "\"field_count\":3,\"folder\":\"Staff\"}]}");
  EXPECT_EQ(text(t::full_caller, R"({"command":"catch_up","args":{"seen":0}})"),
            "{\"response\":\"news\",\"data\":{\"high\":0,\"start_over\":false,\"notices\":[]}}");
  EXPECT_EQ(text(t::full_caller, R"({"command":"describe_table","args":{"table":"nope"}})"),
            "{\"error\":\"not_found\",\"data\":{\"what\":\"table 'nope'\",\"said\":{\"key\":"
            "\"schema.noSuchTable\",\"params\":{\"table\":\"nope\"}}}}");
  const std::string bad = text(t::full_caller, R"({"command":"ping","args":{}})");
  EXPECT_NE(bad.find("\"error\":\"invalid\""), std::string::npos) << bad;
  // Filing is served now: a table without messages is refused as such, not as a missing command.
  const std::string later =
      text(t::full_caller, R"({"command":"read_messages","args":{"table":"t_people","files":[],"record":null}})");
  EXPECT_NE(later.find("\"error\":\"invalid\""), std::string::npos) << later;
  EXPECT_NE(later.find("messages.notMessages"), std::string::npos) << later;
}

TEST_F(EngineFixture, DescribeTableSpeaksAsTheCallerSees) {
  const std::string full = text(t::full_caller, R"({"command":"describe_table","args":{"table":"t_people"}})");
  EXPECT_EQ(
      full,
      "{\"response\":\"table\",\"data\":{\"ident\":\"t_people\",\"display_name\":\"People\",\"fields\":["
      "{\"ident\":\"name\",\"display_name\":\"Name\",\"field_type\":{\"kind\":\"text\",\"max_len\":null},\"required\":true,"
      "\"unique\":false,\"display_order\":1,\"calculated\":false,\"formula\":null,\"summarises\":false,\"default_value\":null,\"rules\":[],\"formatting\":[],\"read_only\":false},"
      "{\"ident\":\"salary\",\"display_name\":\"Salary\",\"field_type\":{\"kind\":\"integer\"},\"required\":"
      "false,\"unique\":false,\"display_order\":2,\"calculated\":false,\"formula\":null,\"summarises\":false,\"default_value\":null,\"rules\":[],\"formatting\":[],\"read_only\":false},"
      "{\"ident\":\"code\",\"display_name\":\"Code\",\"field_type\":{\"kind\":\"text\",\"max_len\":null},\"required\":false,"
      "\"unique\":true,\"display_order\":3,\"calculated\":false,\"formula\":null,\"summarises\":false,\"default_value\":null,\"rules\":[],\"formatting\":[],\"read_only\":false}],"
      "\"unique_together\":[],\"rights\":{\"create\":true,\"update\":true,\"delete\":true,\"narrowed\":false}}}");

  const Answer reader = run(t::reader_caller, Command::make<kinds::describe_table>({"t_people"}));
  ASSERT_TRUE(reader);
  const auto& def = data_of<ResponseKind::table>(*reader);
  ASSERT_EQ(def.fields.size(), 2u) << "the hidden salary is left out";
  EXPECT_EQ(def.fields[0].ident, "name");
  EXPECT_FALSE(def.fields[0].read_only);
  EXPECT_TRUE(def.fields[1].read_only);
  EXPECT_EQ(def.rights, (RecordRights{false, false, false, false}));

  const Answer clerk = run(t::clerk_caller, Command::make<kinds::describe_table>({"t_people"}));
  ASSERT_TRUE(clerk);
  EXPECT_EQ(data_of<ResponseKind::table>(*clerk).rights, (RecordRights{false, true, false, true}));
  EXPECT_EQ(data_of<ResponseKind::table>(*clerk).fields.size(), 3u);

  auto hidden = hidden_fields_for(*engine, t::reader_caller.user_id, false, "t_people");
  ASSERT_TRUE(hidden);
  ASSERT_EQ(hidden->size(), 1u);
  EXPECT_EQ((*hidden)[0].display_name, "Salary");
  EXPECT_TRUE(hidden_fields_for(*engine, 0, true, "t_people")->empty());
}

TEST_F(EngineFixture, RefusalsNameTablesByDisplayNameOrIdentWhenUnreadable) {
  ASSERT_TRUE(engine->database.connection.exec(
      "CREATE TABLE t_secret (id INTEGER PRIMARY KEY);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_secret', 'Secret');"));
  const Answer a = run(t::reader_caller, Command::make<kinds::describe_table>({"t_secret"}));
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), denied_error("read 'Secret'", said("denied.read", {{"table", "Secret"}})));
  const Answer b = run(t::reader_caller, Command::make<kinds::describe_table>({"t_gone"}));
  EXPECT_EQ(b.error(), denied_error("read 't_gone'", said("denied.read", {{"table", "t_gone"}})));
  ASSERT_TRUE(engine->database.connection.exec("DELETE FROM _sys_users WHERE id = 11"));
  EXPECT_EQ(said_key(run(t::reader_caller, Command::make<kinds::ping>({"x"}))), "denied.accountGone");
}

TEST_F(EngineFixture, NewsRingKeepsTheLatestThousand) {
  for (int i = 0; i < 1500; ++i) publish_notice(*engine, notice::SchemaChanged{});
  EXPECT_EQ(engine->news.size(), 1000u);
  EXPECT_TRUE(news_of(run(t::full_caller, catch_up(499))).start_over);
  const News from500 = news_of(run(t::full_caller, catch_up(500)));
  EXPECT_FALSE(from500.start_over);
  EXPECT_EQ(from500.high, 1500u);
  EXPECT_EQ(from500.notices.size(), 1000u);
  const News ahead = news_of(run(t::full_caller, catch_up(1501)));
  EXPECT_TRUE(ahead.start_over);
  EXPECT_TRUE(ahead.notices.empty());
  EXPECT_EQ(news_of(run(t::full_caller, catch_up(1500))).notices.size(), 0u);
  EXPECT_EQ(engine->shape_seq, 1500u);
}

// A caller asking now and then is judged each notice as it comes; one who did not ask while the ring
// let notices go unjudged may have missed one, and starts over rather than lose it.
TEST_F(EngineFixture, ACallersOwnMarkStartsOverOnlyWhenANoticeTheyMayHaveHeardWentUnjudged) {
  struct Road {
    bool asks_between;
    bool starts_over;
  };
  for (const Road road : {Road{true, false}, Road{false, true}}) {
    engine->caller_news.clear();
    const std::uint64_t seen = news_of(run(t::reader_caller, catch_up(0))).high;
    for (int i = 0; i < 1200; ++i) {
      publish_notice(*engine, notice::RowChanged{"t_secret", 1});
      if (road.asks_between && i % 400 == 0) EXPECT_EQ(news_of(run(t::reader_caller, catch_up(seen))).high, seen);
    }
    publish_notice(*engine, notice::RowChanged{"t_people", 1});
    const News n = news_of(run(t::reader_caller, catch_up(seen)));
    EXPECT_EQ(n.start_over, road.starts_over);
    EXPECT_EQ(n.notices.size(), road.starts_over ? 0u : 1u);
    const News again = news_of(run(t::reader_caller, catch_up(n.high)));
    EXPECT_FALSE(again.start_over) << "the mark given resumes";
    EXPECT_TRUE(again.notices.empty());
  }
}

TEST_F(EngineFixture, NoticesOfUnreadableTablesAreLeftOutAndTheirCallersMarkCountsOnlyTheRest) {
  publish_notice(*engine, notice::RowChanged{"t_people", 1});
  publish_notice(*engine, notice::RowChanged{"t_secret", 1});
  publish_notice(*engine, notice::RecordFreed{"t_secret", 1});
  publish_notice(*engine, notice::SchemaChanged{});
  EXPECT_EQ(engine->table_changes.at("t_secret"), 2u);
  const News n = news_of(run(t::reader_caller, catch_up(0)));
  EXPECT_EQ(n.high, 2u);
  ASSERT_EQ(n.notices.size(), 2u);
  EXPECT_EQ(n.notices[0], Notice(notice::RowChanged{"t_people", 1}));
  EXPECT_EQ(n.notices[1], Notice(notice::SchemaChanged{}));
  const News all = news_of(run(t::full_caller, catch_up(0)));
  EXPECT_EQ(all.high, 4u);
  EXPECT_EQ(all.notices.size(), 4u);
  // Resumed from its mark, the reader is told what came after it that it may hear, and nothing again.
  publish_notice(*engine, notice::RowChanged{"t_secret", 2});
  publish_notice(*engine, notice::RowChanged{"t_people", 2});
  const News next = news_of(run(t::reader_caller, catch_up(n.high)));
  EXPECT_FALSE(next.start_over);
  EXPECT_EQ(next.high, 3u);
  EXPECT_EQ(next.notices, std::vector<Notice>{Notice(notice::RowChanged{"t_people", 2})});
  EXPECT_TRUE(news_of(run(t::reader_caller, catch_up(next.high))).notices.empty());
  EXPECT_TRUE(news_of(run(t::reader_caller, catch_up(next.high + 1))).start_over);
}

TEST_F(EngineFixture, RecordLocksRenewRefuseAndRunOut) {
  const Answer first = run(t::clerk_caller, lock(1));
  EXPECT_EQ(data_of<ResponseKind::lock>(first.value()), (Lock{true, "Carl Clerk"}));
  EXPECT_EQ(engine->notice_seq, 1u);
  EXPECT_EQ(data_of<ResponseKind::lock>(run(t::clerk_caller, lock(1)).value()), (Lock{true, "Carl Clerk"}));
  EXPECT_EQ(engine->notice_seq, 1u) << "renewing publishes nothing";
  EXPECT_EQ(data_of<ResponseKind::lock>(run(t::admin_caller, lock(1)).value()), (Lock{false, "Carl Clerk"}));
  EXPECT_TRUE(run(t::admin_caller, unlock(1)).value().kind() == ResponseKind::done);
  EXPECT_EQ(engine->locks.size(), 1u) << "someone else's unlock leaves it";
  now += std::chrono::seconds(60);
  EXPECT_EQ(data_of<ResponseKind::lock>(run(t::admin_caller, lock(1)).value()), (Lock{true, "Ada Admin"}));
  EXPECT_EQ(engine->news.back().notice, Notice(notice::RecordBusy{"t_people", 1, "Ada Admin"}));

  EXPECT_EQ(said_key(run(t::reader_caller, lock(1))), "denied.change");
  EXPECT_EQ(said_key(run(t::clerk_caller, lock(99))), "sight.noSuchRecord");
  EXPECT_EQ(run(t::clerk_caller, lock(99)).error(),
            CommandError::invalid("there is no record 99 in 'People' that you can see")
                .with_said(said("sight.noSuchRecord", {{"id", "99"}, {"table", "People"}})));
  ASSERT_TRUE(run(t::admin_caller, unlock(1)));
  EXPECT_EQ(engine->news.back().notice, Notice(notice::RecordFreed{"t_people", 1}));
  EXPECT_TRUE(engine->locks.empty());
}

// Two accounts may go by one name: each caller's news says whether a lock is theirs by the account that
// took it, as the lock itself counts its holder, so the twin is told of the clerk's lock and the clerk
// is not stopped by her own.
TEST_F(EngineFixture, NewsOfALockSaysWhoseItIsByTheAccount) {
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (14, 'twin', 'Carl Clerk', 1);"
      "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (14, 4);"));
  const Caller twin{"Carl Clerk", 14, false, false};
  const Caller here_as_clerk{"Carl Clerk", 0, false, true};
  ASSERT_TRUE(run(t::clerk_caller, lock(1)));
  ASSERT_TRUE(run(t::admin_caller, lock(2)));
  const auto yours = [&](const Caller& caller) {
    std::vector<bool> out;
    for (const Notice& n : news_of(run(caller, catch_up(0))).notices) {
      if (const auto* busy = std::get_if<notice::RecordBusy>(&n)) out.push_back(busy->yours);
    }
    return out;
  };
  EXPECT_EQ(yours(t::clerk_caller), (std::vector<bool>{true})) << "the admin's record 2 is out of the clerk's sight";
  EXPECT_EQ(yours(twin), (std::vector<bool>{false}));
  EXPECT_EQ(yours(t::admin_caller), (std::vector<bool>{false, true}));
  EXPECT_EQ(yours(here_as_clerk), (std::vector<bool>{false, false})) << "the window is nobody's account";
  // The notice kept for everyone holds no caller's answer.
  EXPECT_EQ(engine->news.back().notice, Notice(notice::RecordBusy{"t_people", 2, "Ada Admin"}));
}

// A record lock lives in the engine alone: taking and giving it back waits for no write on the
// file, however long another connection holds the file's write lock, and asks for no checkpoint.
TEST_F(EngineFixture, RecordLocksWaitForNoWriterOfTheFile) {
  auto other = open_database_file(folder / "test.vlk", rebuild_view_at_opening);
  ASSERT_TRUE(other) << other.error().text();
  ASSERT_TRUE(other->connection.exec("BEGIN IMMEDIATE; UPDATE t_people SET salary = 11 WHERE \"_id\" = 1"));
  const std::uint64_t checkpoints = engine->checkpoints;
  const auto started = MonoClock::now();
  EXPECT_EQ(data_of<ResponseKind::lock>(run(t::clerk_caller, lock(1)).value()), (Lock{true, "Carl Clerk"}));
  EXPECT_EQ(said_key(run(t::clerk_caller, lock(2))), "sight.noSuchRecord") << "the filter is read all the same";
  EXPECT_TRUE(run(t::clerk_caller, unlock(1)));
  EXPECT_LT(MonoClock::now() - started, std::chrono::seconds(1)) << "no busy wait for the file's write lock";
  EXPECT_EQ(engine->news.back().notice, Notice(notice::RecordFreed{"t_people", 1}));
  EXPECT_EQ(engine->checkpoints, checkpoints);
  ASSERT_TRUE(other->connection.exec("COMMIT"));
  // An ordinary day: the commit after them sees the other's change and frees the writer's locks.
  ASSERT_TRUE(run(t::clerk_caller, lock(1)));
  auto committed =
      run(t::clerk_caller,
          Command::make<kinds::commit_edit>({"t_people", {row_edit::Update{1, 0, {{"name", Value::text("Ann B")}}}}}));
  ASSERT_TRUE(committed) << command_error_text(committed.error());
  EXPECT_TRUE(engine->locks.empty());
}

TEST_F(EngineFixture, ReleaseUserLocksFreesOnlyThatDesksLocks) {
  // Bob (2) lies outside the clerk's row filter, so the clerk's second lock is on another record.
  ASSERT_TRUE(engine->database.connection.exec("INSERT INTO t_people (\"_id\", name) VALUES (5, 'Cy')"));
  ASSERT_TRUE(run(t::clerk_caller, lock(1)));
  ASSERT_TRUE(run(t::clerk_caller, lock(5)));
  Caller same_id_full = t::clerk_caller;
  same_id_full.full_rights = true;
  engine->locks[{"t_people", 3}] = RecordLock{"Here", now + std::chrono::seconds(60), true, 13};
  release_user_locks(*engine, 13);
  EXPECT_EQ(engine->locks.size(), 1u);
  EXPECT_EQ(engine->notice_seq, 4u);
}

TEST_F(EngineFixture, MaintenanceWaitsForOthersLocksUnlessForced) {
  ASSERT_TRUE(engine->database.connection.exec("INSERT INTO t_people (\"_id\", name) VALUES (5, 'Cy')"));
  ASSERT_TRUE(run(t::clerk_caller, lock(1)));
  ASSERT_TRUE(run(t::clerk_caller, lock(5)));
  const std::uint64_t checkpoints = engine->checkpoints;
  const Answer waiting = run(t::admin_caller, enter());
  EXPECT_EQ(data_of<ResponseKind::maintenance>(waiting.value()),
            (MaintenanceState{false, std::nullopt, {"Carl Clerk"}}));
  EXPECT_EQ(engine->checkpoints, checkpoints) << "a refused entry is not checkpointed";
  EXPECT_FALSE(engine->maintenance);

  const std::uint64_t seq = engine->notice_seq;
  const Answer forced = run(t::admin_caller, Command::make<kinds::enter_maintenance>({true}));
  EXPECT_EQ(data_of<ResponseKind::maintenance>(forced.value()), (MaintenanceState{true, "Ada Admin", {}}));
  EXPECT_EQ(engine->notice_seq, seq + 3) << "two record_freed and maintenance_on";
  EXPECT_TRUE(engine->locks.empty());

  EXPECT_EQ(data_of<ResponseKind::maintenance>(run(t::admin_caller, enter()).value()).on, true);
  EXPECT_EQ(engine->notice_seq, seq + 3) << "entering again publishes nothing";
  EXPECT_EQ(said_key(run(t::full_caller, enter())), "maintenance.alreadyClosed");
  EXPECT_EQ(said_key(run(t::clerk_caller, lock(1))), "maintenance.closed");
  EXPECT_EQ(said_key(run(t::full_caller, Command::make<kinds::rename_database>({"X"}))), "maintenance.closed");
  EXPECT_TRUE(run(t::clerk_caller, Command::make<kinds::describe_table>({"t_people"})));
  const std::string info = text(t::reader_caller, R"({"command":"describe_database"})");
  EXPECT_NE(info.find("\"maintenance\":\"Ada Admin\""), std::string::npos) << info;
  EXPECT_EQ(said_key(run(t::reader_caller, Command::make<kinds::leave_maintenance>())), "denied.schema");

  Caller same_account_elsewhere{"Ada on the laptop", 10, true, false};
  EXPECT_TRUE(run(same_account_elsewhere, Command::make<kinds::rename_database>({"Y"})));

  EXPECT_EQ(data_of<ResponseKind::maintenance>(run(t::full_caller, Command::make<kinds::leave_maintenance>()).value()),
            (MaintenanceState{false, std::nullopt, {}}));
  EXPECT_EQ(engine->news.back().notice, Notice(notice::MaintenanceOff{}));
  const std::uint64_t after = engine->notice_seq;
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::leave_maintenance>()));
  EXPECT_EQ(engine->notice_seq, after) << "leaving when open publishes nothing";
}

TEST_F(EngineFixture, TwoLocksOfOnePersonBlockOnceAndRunOutLocksDoNotBlock) {
  // The clerk cannot see Bob (record 2), so the second lock is on a record of their own sight.
  ASSERT_TRUE(engine->database.connection.exec("INSERT INTO t_people (\"_id\", name) VALUES (5, 'Cy')"));
  ASSERT_TRUE(run(t::clerk_caller, lock(1)));
  ASSERT_TRUE(run(t::clerk_caller, lock(5)));
  auto waiting = data_of<ResponseKind::maintenance>(run(t::admin_caller, enter()).value());
  EXPECT_EQ(waiting.blocking, std::vector<std::string>{"Carl Clerk"});
  now += std::chrono::seconds(61);
  EXPECT_TRUE(data_of<ResponseKind::maintenance>(run(t::admin_caller, enter()).value()).on);
}

TEST_F(EngineFixture, RenameDatabaseTrimsStoresAndAnnounces) {
  EXPECT_TRUE(run(t::admin_caller, Command::make<kinds::rename_database>({"  Shop  "})));
  EXPECT_EQ(meta_value(engine->database.connection, "display_name").value(), "Shop");
  EXPECT_EQ(engine->news.back().notice, Notice(notice::DatabaseRenamed{"Shop"}));
  const std::uint64_t seq = engine->notice_seq;
  EXPECT_EQ(said_key(run(t::admin_caller, Command::make<kinds::rename_database>({"   "}))), "schema.databaseNeedsName");
  EXPECT_EQ(engine->notice_seq, seq);
}

TEST_F(EngineFixture, ShareOnOpenFollowsTheFile) {
  EXPECT_TRUE(run(t::full_caller, Command::make<kinds::set_share_on_open>({false})));
  EXPECT_TRUE(run(t::full_caller, Command::make<kinds::set_share_on_open>({true})));
  EXPECT_TRUE(data_of<ResponseKind::database>(run(t::full_caller, Command::make<kinds::describe_database>()).value())
                  .share_on_open);
  engine->database.path = folder / "elsewhere.vlk";
  EXPECT_FALSE(data_of<ResponseKind::database>(run(t::full_caller, Command::make<kinds::describe_database>()).value())
                   .share_on_open);
}

TEST_F(EngineFixture, SchemaNoticeOnlyAfterSuccessAndPurgeOncePerDay) {
  EXPECT_EQ(purges, 1) << "the engine purges when it opens";
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::rename_database>({"A"})));
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::rename_database>({"B"})));
  EXPECT_EQ(purges, 1) << "same date as the opening";
  today += 1;
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::rename_database>({"C"})));
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::rename_database>({"D"})));
  EXPECT_EQ(purges, 2);
  const std::uint64_t shape = engine->shape_seq;
  EXPECT_FALSE(run(t::full_caller, Command::make<kinds::drop_table>({"nope"})));
  EXPECT_EQ(engine->shape_seq, shape) << "a failed schema command publishes no schema_changed";
}

TEST_F(EngineFixture, AFatalErrorInAHandlerRollsBackAndLeavesTheEngineUsable) {
  struct NotAnException {};
  const struct {
    const char* what;
    void (*raise)();
    const char* told;
  } faults[] = {
      {"a standard exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"anything else thrown", [] { throw NotAnException{}; }, "failed inside the engine"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.what);
    std::vector<std::string> journal;
    engine->hooks.journal = [&](std::string_view line) { journal.emplace_back(line); };
    engine->hooks.after_handler = [raise = fault.raise](const Command& c) {
      if (c.kind() == kinds::rename_database) raise();
    };
    const std::uint64_t seq = engine->notice_seq;
    const Answer a = run(t::full_caller, Command::make<kinds::rename_database>({"Lost"}));
    ASSERT_FALSE(a);
    const auto* internal = std::get_if<command_error::Internal>(&a.error().kind);
    ASSERT_NE(internal, nullptr);
    EXPECT_NE(internal->message.find("rename_database"), std::string::npos);
    EXPECT_NE(internal->message.find(fault.told), std::string::npos);
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(meta_value(engine->database.connection, "display_name").value(), "Test Base");
    EXPECT_TRUE(engine->news.empty() || engine->news.back().seq <= seq) << "the rename notice is withdrawn";
    EXPECT_EQ(data_of<ResponseKind::pong>(run(t::full_caller, Command::make<kinds::ping>({"ok"})).value()).token, "ok");
    engine->hooks.after_handler = nullptr;
  }
  EXPECT_TRUE(run(t::full_caller, Command::make<kinds::rename_database>({"Kept"})));
  EXPECT_EQ(meta_value(engine->database.connection, "display_name").value(), "Kept");
}

TEST_F(EngineFixture, AFindComparingWithAVariableIsRefusedBeforeAnyHandler) {
  Criterion with_variable;
  with_variable.field = "name";
  with_variable.variable = "_var_who";
  const Find find{{FindRequest{{with_variable}}}};
  const Answer a = run(t::full_caller, Command::make<kinds::found_ids>({"t_people", find, {}}));
  ASSERT_FALSE(a);
  EXPECT_EQ(said_key(a), "variable.findSent");
  const Answer plain = run(t::full_caller, Command::make<kinds::found_ids>({"t_people", Find{}, {}}));
  EXPECT_TRUE(plain || said_key(plain) != "variable.findSent") << "a find without variables passes the frame";
}

TEST_F(EngineFixture, AFormulaNamingAVariableIsToldThatVariablesStayOnTheScreen) {
  const auto check = [&](std::string formula) {
    return run(t::full_caller, Command::make<kinds::check_formula>({"t_people", std::move(formula)}));
  };
  const Answer before = check("total + 1");
  ASSERT_FALSE(before);
  EXPECT_EQ(said_key(before), "formula.noSuchField") << "without variables the checker's own refusal stands";

  ASSERT_TRUE(engine->database.connection.exec(
      "CREATE TABLE \"_sys_variables\" (id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, definition TEXT NOT NULL);"
      "INSERT INTO \"_sys_variables\" (id, table_ident, definition) VALUES"
      " (1, 't_people', '{\"ident\":\"_var_total\",\"name\":\"Total\",\"field_type\":{\"kind\":\"number\"}}'),"
      " (2, 't_other', '{\"ident\":\"_var_rate\",\"name\":\"Rate\",\"field_type\":{\"kind\":\"number\"}}');"));
  const Answer named = check("total + 1");
  ASSERT_FALSE(named);
  ASSERT_TRUE(std::holds_alternative<command_error::Invalid>(named.error().kind));
  const auto& invalid = std::get<command_error::Invalid>(named.error().kind);
  EXPECT_EQ(invalid.message,
            "'Total' is a variable. This formula is worked out for everybody, but a variable's value is only on "
            "your screen. Use a button with a \"Set a field\" step instead.");
  EXPECT_EQ(invalid.said, said("variable.notInCalculation", {{"name", "Total"}}));
  EXPECT_FALSE(invalid.at);

  EXPECT_EQ(said_key(check("rate + 1")), "formula.noSuchField") << "another table's variable is no excuse";
  EXPECT_TRUE(check("salary + 1")) << "an answer that succeeds is left alone";
}

TEST_F(EngineFixture, NestedCommandsRunUnderTheHeldLockOnTheSameThread) {
  std::lock_guard held(engine->mutex());
  const Answer nested = execute_command(*engine, t::full_caller, Command::make<kinds::ping>({"in"}));
  EXPECT_EQ(data_of<ResponseKind::pong>(nested.value()).token, "in");
}

TEST_F(EngineFixture, SweepDropsStaleCachedAnswers) {
  engine->address_cache = CachedAnswer{{"t_people"}, {0}, 0, now};
  engine->message_cache = CachedAnswer{{"t_mail"}, {0}, 0, now};
  now += std::chrono::milliseconds(119900);
  sweep_cached_answers(*engine);
  EXPECT_TRUE(engine->address_cache && engine->message_cache);
  publish_notice(*engine, notice::RowChanged{"t_other", 1});
  sweep_cached_answers(*engine);
  EXPECT_TRUE(engine->address_cache);
  publish_notice(*engine, notice::RowChanged{"t_people", 1});
  sweep_cached_answers(*engine);
  EXPECT_FALSE(engine->address_cache);
  EXPECT_TRUE(engine->message_cache);
  now += std::chrono::milliseconds(100);
  sweep_cached_answers(*engine);
  EXPECT_FALSE(engine->message_cache);
}

TEST(EngineHelpers, FieldsNotAmongKeepsTheFirstListsOrder) {
  auto field = [](std::string ident) {
    FieldDef f;
    f.ident = std::move(ident);
    return f;
  };
  std::vector<FieldDef> all{field("a"), field("b"), field("c")};
  const auto out = fields_not_among(all, {all[1]});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].ident, "a");
  EXPECT_EQ(out[1].ident, "c");
}
}  // namespace engine_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace engine_test {

TEST_F(EngineFixture, RecordGateRefusesTheFirstEditWithoutItsRight) {
  const std::vector<RowEdit> edits{row_edit::Update{}, row_edit::Delete{}, row_edit::Insert{}};
  const auto refused = check_record_gate(*engine, t::clerk_caller.user_id, false, "t_people", edits);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            denied_error("delete records from 'People'", said("denied.deleteRecords", {{"table", "People"}})));
  EXPECT_TRUE(check_record_gate(*engine, 0, true, "t_people", edits));
  EXPECT_TRUE(check_record_gate(*engine, t::clerk_caller.user_id, false, "t_people", {row_edit::Update{}}));
}

}  // namespace engine_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace engine_test {

TEST_F(EngineFixture, RemoteGatesForTheSharingHost) {
  EXPECT_TRUE(gate_remote_request(*engine, t::reader_caller, Command::make<kinds::describe_table>({"t_people"})));
  EXPECT_EQ(gate_remote_request(*engine, t::reader_caller, Command::make<kinds::list_users>()).error(),
            denied_error("manage users and devices", said("denied.administer")));
  EXPECT_TRUE(remote_table_gate(*engine, t::reader_caller, "t_people"));
  EXPECT_FALSE(remote_table_gate(*engine, t::reader_caller, "t_secret"));
  EXPECT_TRUE(remote_table_gate(*engine, t::full_caller, "t_secret"));
}

}  // namespace engine_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace engine_test {

DeletedRecord deleted(std::int64_t id) { return DeletedRecord{"", id, "{}", {}, std::nullopt}; }

TEST_F(EngineFixture, RememberDeletedKeepsFifteenMinutesAndFiveHundredRecords) {
  remember_deleted(*engine, "t_people", {deleted(1), deleted(2), deleted(3)});
  ASSERT_EQ(engine->recently_deleted.size(), 3u);
  EXPECT_EQ(engine->recently_deleted.front().table, "t_people") << "each record carries the table";
  EXPECT_EQ(engine->recently_deleted.front().deleted_at, now);

  now += std::chrono::seconds(899);
  remember_deleted(*engine, "t_orders", {deleted(7)});
  EXPECT_EQ(engine->recently_deleted.size(), 4u) << "899 seconds old is still kept";

  now += std::chrono::seconds(1);
  remember_deleted(*engine, "t_people", {});
  ASSERT_EQ(engine->recently_deleted.size(), 1u) << "900 seconds old is dropped";
  EXPECT_EQ(engine->recently_deleted.front().table, "t_orders");

  std::vector<DeletedRecord> many;
  for (std::int64_t id = 100; id < 700; ++id) many.push_back(deleted(id));
  remember_deleted(*engine, "t_people", std::move(many));
  ASSERT_EQ(engine->recently_deleted.size(), Engine::deleted_capacity);
  EXPECT_EQ(engine->recently_deleted.front().id, 200) << "the oldest go first";
  EXPECT_EQ(engine->recently_deleted.back().id, 699);
}

TEST_F(EngineFixture, ExpireLockRemovesOnlyARunOutLockAndTellsEveryone) {
  const LockKey key{"t_people", 1};
  const LockKey other{"t_people", 2};
  engine->locks[key] = RecordLock{"Carl Clerk", now + std::chrono::seconds(1), false, 13};
  engine->locks[other] = RecordLock{"Carl Clerk", now, false, 13};
  const struct {
    const char* what;
    LockKey key;
    std::chrono::seconds later;
    std::size_t left;
  } steps[] = {
      {"a key without a lock", LockKey{"t_people", 9}, std::chrono::seconds(0), 2},
      {"a lock that runs out this instant", other, std::chrono::seconds(0), 1},
      {"a lock with a second left", key, std::chrono::seconds(0), 1},
      {"the same lock a second later", key, std::chrono::seconds(1), 0},
  };
  for (const auto& s : steps) {
    now += s.later;
    expire_lock(*engine, s.key);
    EXPECT_EQ(engine->locks.size(), s.left) << s.what;
  }
  ASSERT_EQ(engine->notice_seq, 2u);
  EXPECT_EQ(engine->news.front().notice, Notice(notice::RecordFreed{"t_people", 2}));
  EXPECT_EQ(engine->news.back().notice, Notice(notice::RecordFreed{"t_people", 1}));
}

TEST_F(EngineFixture, ALapsedLeaseIsToldAsFreedAtTheNextRequestOfAnyone) {
  ASSERT_TRUE(run(t::clerk_caller, lock(1)));
  const std::uint64_t seen = news_of(run(t::admin_caller, catch_up(0))).high;
  // Renewed within its lease, the lock stays held and nobody is told anything.
  now += std::chrono::seconds(40);
  ASSERT_TRUE(run(t::clerk_caller, lock(1)));
  now += std::chrono::seconds(40);
  EXPECT_TRUE(news_of(run(t::admin_caller, catch_up(seen))).notices.empty());
  EXPECT_EQ(data_of<ResponseKind::lock>(run(t::admin_caller, lock(1)).value()), (Lock{false, "Carl Clerk"}));
  // Its page went away: the lease lapses, and the next request of anyone (a page asking for news) tells it.
  now += std::chrono::seconds(60);
  const News told = news_of(run(t::admin_caller, catch_up(seen)));
  EXPECT_EQ(told.notices, (std::vector<Notice>{notice::RecordFreed{"t_people", 1}}));
  EXPECT_TRUE(engine->locks.empty());
  EXPECT_TRUE(news_of(run(t::admin_caller, catch_up(told.high))).notices.empty()) << "told once";
  EXPECT_EQ(data_of<ResponseKind::lock>(run(t::admin_caller, lock(1)).value()), (Lock{true, "Ada Admin"}));
}

}  // namespace engine_test
}  // namespace velk::core::engine
