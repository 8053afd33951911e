// A small database for engine tests: one table with a hidden field, and four kinds of caller (tests only).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/engine.hpp"
#include "core/value/errors/error_said.hpp"

namespace velk::core::testing {

inline constexpr const char* people_setup =
    "CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "name TEXT NOT NULL, salary INTEGER, code TEXT UNIQUE);"
    "INSERT INTO _sys_table_meta (table_ident, display_name, folder) VALUES ('t_people', 'People', 'Staff');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_people', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_people', 'salary', 'Salary', 'integer', '{\"kind\":\"integer\"}', 2),"
    " ('t_people', 'code', 'Code', 'text', '{\"kind\":\"text\"}', 3);"
    "INSERT INTO t_people (\"_id\", name, salary, code) VALUES (1, 'Ann', 10, 'a'), (2, 'Bob', 20, 'b');"
    "INSERT INTO _sys_roles (id, name, is_admin) VALUES (3, 'Reader', 0), (4, 'Clerk', 0);"
    "INSERT INTO _sys_permissions (role_id, table_ident, can_read, row_filter, field_access) VALUES"
    " (3, 't_people', 1, NULL, '{\"salary\":\"hidden\",\"code\":\"read_only\"}');"
    "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_update, row_filter) VALUES"
    " (4, 't_people', 1, 1, 'name <> ''Bob''');"
    "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES"
    " (10, 'admin', 'Ada Admin', 1), (11, 'reader', 'Rita Reader', 1), (12, 'gone', 'Sam Suspended', 0),"
    " (13, 'clerk', 'Carl Clerk', 1);"
    "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (10, 1), (11, 3), (12, 1), (13, 4);";

inline const Caller full_caller{"Here", 0, false, true};
inline const Caller admin_caller{"Ada Admin", 10, true, false};
inline const Caller reader_caller{"Rita Reader", 11, false, false};
inline const Caller suspended_caller{"Sam Suspended", 12, true, false};
inline const Caller clerk_caller{"Carl Clerk", 13, false, false};

struct EngineFixture : ::testing::Test {
  TestFolder folder;
  std::unique_ptr<Engine> engine;
  MonoClock::time_point now = MonoClock::now();
  std::int64_t today = 20000;
  int purges = 0;
  int files = 0;

  void SetUp() override {
    // A fixture that starts over within one test takes a new file.
    engine.reset();
    auto db = create_database_file(
        folder / (files++ == 0 ? std::string("test.vlk") : "test" + std::to_string(files) + ".vlk"), "Test Base");
    ASSERT_TRUE(db) << db.error().text();
    ASSERT_TRUE(db->connection.exec(people_setup)) << "setup";
    EngineClock clock{[this] { return now; }, [this] { return today; }};
    EngineHooks hooks;
    hooks.purge_old_history = [this](Database&) { ++purges; };
    hooks.journal = [](std::string_view) {};
    engine = new_engine(std::move(*db), std::move(clock), std::move(hooks));
  }

  Answer run(const Caller& who, const Command& c) { return handle_request(*engine, who, c); }
  std::string text(const Caller& who, std::string_view request) { return handle_request_text(*engine, who, request); }
};

// The data of an answer of a known kind; a different kind fails the test by throwing.
template <ResponseKind K>
const ResponseDataOf<K>& data_of(const Response& r) {
  return r.template data<K>();
}

// The bytes of an open database's file `bytes` with its id changed where the file keeps it, in
// the page of its own settings: another database made by the same steps, with the same header.
// Empty when the id is not found there.
inline std::string under_another_id(std::string bytes, const Connection& db) {
  const auto id = db.first_text("SELECT value FROM _sys_meta WHERE key = 'database_id'");
  const auto root = db.first_int64("SELECT rootpage FROM sqlite_schema WHERE name = '_sys_meta'");
  const auto page_size = db.first_int64("PRAGMA page_size");
  if (!id || !*id || !root || !*root || !page_size || !*page_size) return {};
  const std::size_t page_at = static_cast<std::size_t>((**root - 1) * **page_size);
  const std::size_t at = bytes.find(**id, page_at);
  if (at == std::string::npos || at >= page_at + static_cast<std::size_t>(**page_size)) return {};
  bytes[at] = bytes[at] == 'a' ? 'b' : 'a';
  return bytes;
}

// A checkpoint covering every change so far, returned from once it ran.
inline void checkpoint_now(Engine& engine) {
  engine.checkpoint_turn.cover(engine.checkpoint_turn.note_change());
  engine.checkpoint_turn.settle();
}

inline std::string said_key(const Answer& a) {
  if (a) return "";
  const Said* said = error_said(a.error());
  return said ? said->key : std::string("(no said)");
}

}  // namespace velk::core::testing
