// History, sign-in log and the daily purge through the engine, on rows inserted as saves leave them.
#include <fmt/format.h>

#include "core/data/history/history_upkeep.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/people/sign_in_log.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"

namespace velk::core::engine {
namespace history_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;

struct HistoryCommands : EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void add_rows(int n, std::int64_t row, const char* field, const char* at) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(db().exec(
          fmt::format("INSERT INTO _sys_history (table_ident, row_id, field_ident, at, by, old, new, kind) VALUES "
                      "('t_people', {}, {}, '{}', 'Ann', NULL, '{{\"type\":\"integer\",\"value\":{}}}', 'changed')",
                      row, field, at, i)));
    }
  }
  History table_page(const Caller& who, std::optional<std::string> since, std::uint32_t page) {
    return data_of<ResponseKind::history>(
        run(who, Command::make<kinds::table_history>({"t_people", std::move(since), page})).value());
  }
};

TEST_F(HistoryCommands, PagesOfFiveHundredNewestFirstWithMore) {
  add_rows(1001, 1, "'name'", "2024-03-01 09:00:00");
  struct Case {
    std::uint32_t page;
    std::size_t size;
    bool more;
  };
  for (const Case c : {Case{0, 500, true}, Case{1, 500, true}, Case{2, 1, false}, Case{3, 0, false}}) {
    const History h = table_page(t::full_caller, std::nullopt, c.page);
    EXPECT_EQ(h.entries.size(), c.size) << c.page;
    EXPECT_EQ(h.more, c.more) << c.page;
  }
  // Same time: the row written later comes first.
  const History first = table_page(t::full_caller, std::nullopt, 0);
  EXPECT_EQ(first.entries[0].new_value, Value::integer(1000));
  EXPECT_EQ(first.entries[0].field_name, "Name");
  EXPECT_EQ(first.entries[0].old, Value::null());
}

TEST_F(HistoryCommands, SinceHiddenFieldsDroppedFieldsAndOddValues) {
  add_rows(1, 1, "'name'", "2024-02-29 23:59:59");
  add_rows(1, 1, "'salary'", "2024-03-01 00:00:00");
  add_rows(1, 1, "NULL", "2024-03-02 10:00:00");
  add_rows(1, 2, "'gone'", "2024-03-03 10:00:00");
  ASSERT_TRUE(db().exec(
      "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, by, old, new, kind) VALUES "
      "('t_people', 2, 'name', '2024-03-04 00:00:00', 'Bo', 'not json', '{\"type\":\"null\"} x', 'changed')"));
  EXPECT_EQ(table_page(t::full_caller, std::nullopt, 0).entries.size(), 5u);
  EXPECT_EQ(table_page(t::full_caller, "2024-03-01", 0).entries.size(), 4u) << "every time of that day";
  const History seen = table_page(t::reader_caller, std::nullopt, 0);
  ASSERT_EQ(seen.entries.size(), 4u) << "the hidden salary is left out, the fieldless row stays";
  for (const HistoryEntry& e : seen.entries) EXPECT_NE(e.field, "salary");
  EXPECT_EQ(seen.entries[0].kind, ChangeKind::changed);
  EXPECT_EQ(seen.entries[0].old, Value::null());
  EXPECT_EQ(seen.entries[0].new_value, Value::null());
  EXPECT_EQ(seen.entries[1].field, "gone");
  EXPECT_EQ(seen.entries[1].field_name, std::nullopt);
  const History record = data_of<ResponseKind::history>(
      run(t::reader_caller, Command::make<kinds::record_history>({"t_people", 1})).value());
  EXPECT_EQ(record.entries.size(), 2u);
}

TEST_F(HistoryCommands, RowFilterLimitsAndEmptyPagesAreNoError) {
  add_rows(2, 1, "'name'", "2024-03-01 09:00:00");
  add_rows(3, 2, "'name'", "2024-03-01 09:00:00");
  add_rows(1, 9, "'name'", "2024-03-01 09:00:00");
  auto record = [&](const Caller& who, std::int64_t id) {
    return data_of<ResponseKind::history>(run(who, Command::make<kinds::record_history>({"t_people", id})).value());
  };
  EXPECT_EQ(record(t::clerk_caller, 2).entries.size(), 0u) << "Bob is outside the clerk's filter";
  EXPECT_EQ(record(t::clerk_caller, 9).entries.size(), 0u) << "a deleted record, for a filtered caller";
  EXPECT_EQ(record(t::full_caller, 9).entries.size(), 1u) << "without a filter a deleted record's history shows";
  EXPECT_EQ(table_page(t::clerk_caller, std::nullopt, 0).entries.size(), 2u);
  EXPECT_EQ(said_key(run(t::full_caller, Command::make<kinds::record_history>({"nope", 1}))), "schema.noSuchTable");
}

TEST_F(HistoryCommands, KeepDaysReading) {
  struct Case {
    const char* text;
    std::uint32_t days;
  };
  for (const Case c : {Case{"30", 30}, Case{" +7 ", 7}, Case{"", 0}, Case{"abc", 0}, Case{"-5", 0},
                       Case{"4294967296", 0}, Case{"4294967295", 4294967295u}, Case{"1 2", 0}}) {
    EXPECT_EQ(parse_keep_days(c.text), c.days) << c.text;
  }
  ASSERT_TRUE(set_meta_value(db(), "history_since", "2024-05-01 10:00:00"));
  EXPECT_EQ(history_horizon(db()).value(), "2024-05-01 10:00:00");
  ASSERT_TRUE(set_meta_value(db(), "history_keep_days", "30"));
  const std::string cut = db().first_text("SELECT datetime('now', '-30 days')").value().value();
  EXPECT_EQ(history_horizon(db()).value(), std::max<std::string>(cut, "2024-05-01 10:00:00"));
  const History h = table_page(t::full_caller, std::nullopt, 0);
  EXPECT_EQ(h.recorded_since, "2024-05-01 10:00:00");
}

TEST_F(HistoryCommands, PurgeRunsAtStartAndOncePerLaterDay) {
  // The fixture counts purges; here the real one runs.
  engine->hooks.purge_old_history = [this](Database& d) {
    ++purges;
    (void)purge_old_history(d.connection);
  };
  add_rows(1, 1, "'name'", "2000-01-01 00:00:00");
  ASSERT_TRUE(log_signin(db(), "ann", std::nullopt, std::nullopt, SignInOutcome::ok, std::nullopt));
  ASSERT_TRUE(db().exec("UPDATE _sys_signins SET at = '2000-01-01 00:00:00'"));
  ASSERT_TRUE(set_meta_value(db(), "history_keep_days", "30"));
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::rename_database>({"Same day"})));
  EXPECT_EQ(db().first_int64("SELECT count(*) FROM _sys_history").value(), 1) << "not again on the same day";
  add_rows(1, 1, "'name'", "2999-01-01 00:00:00");
  today += 1;
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::rename_database>({"Next day"})));
  EXPECT_EQ(db().first_int64("SELECT count(*) FROM _sys_history").value(), 1);
  EXPECT_EQ(db().first_int64("SELECT count(*) FROM _sys_signins").value(), 0);
  ASSERT_TRUE(set_meta_value(db(), "history_keep_days", "abc"));
  add_rows(1, 1, "'name'", "2000-01-01 00:00:00");
  EXPECT_EQ(purge_old_history(db()).value(), 0u);
}

TEST_F(HistoryCommands, SignInPagesTrimmedLoginsAndAbsentPeople) {
  for (int i = 0; i < 120; ++i) {
    ASSERT_TRUE(log_signin(db(), i == 119 ? "  ada  " : "x", i == 119 ? std::optional<std::int64_t>(10) : 77,
                           SignInDevice{5, "Laptop"}, SignInOutcome::wrong_password, "10.0.0.2"));
  }
  auto page = [&](const Caller& who, std::uint32_t p) {
    return run(who, Command::make<kinds::sign_ins>({std::nullopt, p}));
  };
  struct Case {
    std::uint32_t page;
    std::size_t size;
    bool more;
  };
  for (const Case c : {Case{0, 50, true}, Case{1, 50, true}, Case{2, 20, false}}) {
    const SignIns s = data_of<ResponseKind::sign_ins>(page(t::admin_caller, c.page).value());
    EXPECT_EQ(s.entries.size(), c.size);
    EXPECT_EQ(s.more, c.more);
  }
  const SignIns first = data_of<ResponseKind::sign_ins>(page(t::full_caller, 0).value());
  EXPECT_EQ(first.entries[0].login, "ada") << "same second: the later row first, stored trimmed";
  EXPECT_EQ(first.entries[0].person, "Ada Admin");
  EXPECT_EQ(first.entries[1].user_id, 77);
  EXPECT_EQ(first.entries[1].person, std::nullopt);
  EXPECT_EQ(first.entries[1].device_name, "Laptop");
  EXPECT_EQ(said_key(page(t::reader_caller, 0)), "denied.administer");
}

TEST_F(HistoryCommands, LocksNeedAChangeRightAndHonourTheRowFilter) {
  EXPECT_EQ(said_key(run(t::reader_caller, Command::make<kinds::lock_record>({"t_people", 1}))), "denied.change")
      << "a reader changes nothing in the table: the frame's gate refuses";
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_roles (id, name, is_admin) VALUES (5, 'Enterer', 0);"
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create) VALUES (5, 't_people', 1, 1);"
      "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (14, 'erin', 'Erin Enterer', 1);"
      "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (14, 5);"));
  const Caller enterer{"Erin Enterer", 14, false, false};
  EXPECT_EQ(said_key(run(enterer, Command::make<kinds::lock_record>({"t_people", 1}))), "denied.changeRecords")
      << "adding records is no right to edit one, so it takes no lock";
  EXPECT_EQ(said_key(run(t::clerk_caller, Command::make<kinds::lock_record>({"t_people", 2}))), "sight.noSuchRecord")
      << "Bob lies outside the clerk's filter";
  EXPECT_TRUE(run(t::clerk_caller, Command::make<kinds::lock_record>({"t_people", 1})));
  EXPECT_FALSE(run(t::full_caller, Command::make<kinds::lock_record>({"t_missing", 1})));
  // A renewal restarts the lease: 50 s after a renewal the lock still holds.
  now += std::chrono::seconds(50);
  EXPECT_TRUE(
      data_of<ResponseKind::lock>(run(t::clerk_caller, Command::make<kinds::lock_record>({"t_people", 1})).value())
          .yours);
  now += std::chrono::seconds(50);
  EXPECT_FALSE(
      data_of<ResponseKind::lock>(run(t::admin_caller, Command::make<kinds::lock_record>({"t_people", 1})).value())
          .yours);
  // The holder gives back even a lock whose lease ran out.
  now += std::chrono::seconds(100);
  const std::uint64_t seq = engine->notice_seq;
  EXPECT_TRUE(run(t::clerk_caller, Command::make<kinds::unlock_record>({"t_people", 1})));
  EXPECT_EQ(engine->notice_seq, seq + 1);
  EXPECT_TRUE(engine->locks.empty());
}

}  // namespace history_handlers_test
}  // namespace velk::core::engine
