// Database files of every older format, written as the programs of those formats laid them
// out, with a little data of each kind (tests only).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "core/namespaces.hpp"

namespace velk::core::testing {

inline std::string old_format_sql(int format) {
  const auto flag = [](const char* column, int fallback) {
    return fmt::format("{0} INTEGER NOT NULL DEFAULT {1} CHECK ({0} IN (0, 1))", column, fallback);
  };
  const std::string now = "(datetime('now'))";
  std::string sql = "BEGIN;\n";
  sql += "CREATE TABLE _sys_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT;\n";
  sql +=
      "CREATE TABLE _sys_table_meta (table_ident TEXT PRIMARY KEY, display_name TEXT NOT NULL, "
      "description TEXT, created_at TEXT NOT NULL DEFAULT " +
      now + ", updated_at TEXT NOT NULL DEFAULT " + now + ") STRICT;\n";
  if (format >= 14) sql += "ALTER TABLE _sys_table_meta ADD COLUMN folder TEXT;\n";
  if (format >= 18) sql += "ALTER TABLE _sys_table_meta ADD COLUMN last_id INTEGER NOT NULL DEFAULT 0;\n";
  sql +=
      "CREATE TABLE _sys_field_meta (table_ident TEXT NOT NULL REFERENCES "
      "_sys_table_meta(table_ident) ON DELETE CASCADE, field_ident TEXT NOT NULL, "
      "display_name TEXT NOT NULL, type_tag TEXT NOT NULL, type_json TEXT NOT NULL, "
      "display_order INTEGER NOT NULL DEFAULT 0, description TEXT";
  if (format >= 5) sql += ", formula TEXT";
  if (format >= 6) sql += ", rules TEXT";
  if (format >= 8) sql += ", formatting TEXT";
  sql += ", PRIMARY KEY (table_ident, field_ident)) STRICT;\n";
  sql += "CREATE TABLE _sys_roles (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, " + flag("is_admin", 0) +
         ") STRICT;\n";
  const std::string id_column = format >= 16 ? "id INTEGER PRIMARY KEY AUTOINCREMENT" : "id INTEGER PRIMARY KEY";
  sql += "CREATE TABLE _sys_users (" + id_column +
         ", login TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL, password_hash TEXT, " + flag("is_active", 1) +
         ", created_at TEXT NOT NULL DEFAULT " + now + ") STRICT;\n";
  sql +=
      "CREATE TABLE _sys_user_roles (user_id INTEGER NOT NULL REFERENCES _sys_users(id) ON "
      "DELETE CASCADE, role_id INTEGER NOT NULL REFERENCES _sys_roles(id) ON DELETE CASCADE, "
      "PRIMARY KEY (user_id, role_id)) STRICT;\n";
  sql +=
      "CREATE TABLE _sys_permissions (role_id INTEGER NOT NULL REFERENCES _sys_roles(id) ON "
      "DELETE CASCADE, table_ident TEXT NOT NULL, " +
      flag("can_read", 0) + ", " + flag("can_create", 0) + ", " + flag("can_update", 0) + ", " + flag("can_delete", 0);
  if (format >= 10) sql += ", row_filter TEXT";
  if (format >= 11) sql += ", field_access TEXT";
  sql += ", PRIMARY KEY (role_id, table_ident)) STRICT;\n";
  sql +=
      "CREATE TABLE _sys_finds (id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, name TEXT "
      "NOT NULL, definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT " +
      now + ", UNIQUE (table_ident, name)) STRICT;\n";
  sql +=
      "CREATE TABLE _sys_reports (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, folder "
      "TEXT, definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT " +
      now + ", updated_at TEXT NOT NULL DEFAULT " + now + ") STRICT;\n";
  if (format >= 2) {
    sql += "CREATE TABLE _sys_devices (" + id_column +
           ", name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, paired_at TEXT NOT NULL "
           "DEFAULT " +
           now + ", last_seen TEXT, " + flag("revoked", 0) + ") STRICT;\n";
  }
  const std::string named =
      "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, definition TEXT "
      "NOT NULL, created_at TEXT NOT NULL DEFAULT " +
      now + ", updated_at TEXT NOT NULL DEFAULT " + now;
  if (format >= 3) {
    sql +=
        "CREATE TABLE _sys_forms (id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, name TEXT "
        "NOT NULL, definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT " +
        now + ", updated_at TEXT NOT NULL DEFAULT " + now + ", UNIQUE (table_ident, name)) STRICT;\n";
  }
  if (format >= 4) {
    sql +=
        "CREATE TABLE _sys_relationships (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
        "from_table TEXT NOT NULL, to_table TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT " +
        now + ") STRICT;\n";
    sql +=
        "CREATE TABLE _sys_relationship_fields (relationship INTEGER NOT NULL REFERENCES "
        "_sys_relationships(id) ON DELETE CASCADE, position INTEGER NOT NULL, from_field TEXT "
        "NOT NULL, to_field TEXT NOT NULL, PRIMARY KEY (relationship, position)) STRICT;\n";
  }
  if (format >= 7) sql += "CREATE TABLE _sys_styles (" + named + ") STRICT;\n";
  if (format >= 9) sql += "CREATE TABLE _sys_queries (" + named + ") STRICT;\n";
  if (format >= 15) {
    sql +=
        "CREATE TABLE _sys_apps (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE "
        "NOCASE, position INTEGER NOT NULL, created_at TEXT NOT NULL DEFAULT " +
        now + ", updated_at TEXT NOT NULL DEFAULT " + now + ") STRICT;\n";
    sql +=
        "CREATE TABLE _sys_app_tables (app_id INTEGER NOT NULL REFERENCES _sys_apps(id) ON "
        "DELETE CASCADE, table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON "
        "DELETE CASCADE, position INTEGER NOT NULL, PRIMARY KEY (app_id, table_ident)) STRICT;\n";
  }
  if (format >= 17) {
    sql +=
        "CREATE TABLE _sys_history (id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, row_id "
        "INTEGER NOT NULL, field_ident TEXT, at TEXT NOT NULL, \"by\" TEXT NOT NULL, by_user_id "
        "INTEGER, old TEXT, new TEXT, kind TEXT NOT NULL CHECK (kind IN ('added', 'changed', "
        "'deleted', 'restored'))) STRICT;\n"
        "CREATE INDEX idx_sys_history_row ON _sys_history (table_ident, row_id, at);\n"
        "CREATE TABLE _sys_signins (id INTEGER PRIMARY KEY, at TEXT NOT NULL DEFAULT " +
        now +
        ", login TEXT NOT NULL, user_id INTEGER, device_id INTEGER, device_name TEXT, outcome "
        "TEXT NOT NULL CHECK (outcome IN ('ok', 'wrong_password', 'unknown_login', "
        "'suspended', 'device_revoked', 'throttled')), address TEXT) STRICT;\n"
        "CREATE INDEX idx_sys_signins_at ON _sys_signins (at);\n"
        "INSERT INTO _sys_meta VALUES ('history_since', '2020-01-01 00:00:00');\n";
  }

  // The data: two roles, one user with a role, a grant, a table with its catalog rows.
  sql += "INSERT INTO _sys_roles VALUES (1, 'Administrator', 1), (2, 'User', 0);\n";
  sql += "INSERT INTO _sys_meta VALUES ('display_name', 'Sales');\n";
  sql +=
      "INSERT INTO _sys_users (id, login, display_name, password_hash) "
      "VALUES (7, 'ann', 'Ann Example', 'hash');\n";
  sql += "INSERT INTO _sys_user_roles VALUES (7, 2);\n";
  sql += format >= 10 ? "INSERT INTO _sys_permissions (role_id, table_ident, can_read, row_filter) "
                        "VALUES (2, 'orders', 1, 'qty > 1');\n"
                      : "INSERT INTO _sys_permissions (role_id, table_ident, can_read) "
                        "VALUES (2, 'orders', 1);\n";
  sql += "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('orders', 'Orders');\n";
  sql +=
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES "
      "('it''s \"odd\"', 'Odd');\n";
  sql += format >= 5 ? "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, "
                       "type_tag, type_json, formula) VALUES ('orders', 'qty', 'Quantity', "
                       "'integer', '{\"kind\":\"integer\"}', 'qty * 2');\n"
                     : "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, "
                       "type_tag, type_json) VALUES ('orders', 'qty', 'Quantity', 'integer', "
                       "'{\"kind\":\"integer\"}');\n";
  // Every field of a table the program made is described, the odd table's too.
  sql +=
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json) VALUES "
      "('it''s \"odd\"', 'note', 'Note', 'text', '{\"kind\":\"text\"}');\n";
  sql += "INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('orders', 'big', '{}');\n";
  sql += "INSERT INTO _sys_reports (name, definition) VALUES ('Totals', '{}');\n";
  if (format >= 2) {
    sql += "INSERT INTO _sys_devices (id, name, token_hash) VALUES (3, 'Front desk', 'abc');\n";
  }
  const std::string audit =
      format >= 12 ? ", _created_at TEXT, _created_by TEXT, _updated_at TEXT, _updated_by TEXT" : "";
  // Every format's program made each table with its record version beside its id, as now.
  sql +=
      "CREATE TABLE orders (_id INTEGER PRIMARY KEY, _version INTEGER NOT NULL DEFAULT 0, qty INTEGER" + audit + ");\n";
  sql += "INSERT INTO orders (_id, qty) VALUES (1, 5), (2, 6), (3, 7), (40, 8);\n";
  sql += "CREATE TABLE \"it's \"\"odd\"\"\" (_id INTEGER PRIMARY KEY, _version INTEGER NOT NULL DEFAULT 0, note TEXT" +
         audit + ");\n";
  sql += "INSERT INTO \"it's \"\"odd\"\"\" (_id, note) VALUES (2, 'x');\n";
  if (format >= 17) {
    sql +=
        "INSERT INTO _sys_history (table_ident, row_id, at, \"by\", kind) "
        "VALUES ('orders', 55, '2021-01-01 00:00:00', 'Ann', 'deleted');\n";
  }
  if (format >= 18) {
    // From format 18 the program kept last_id itself as it handed ids out.
    sql +=
        "UPDATE _sys_table_meta SET last_id = 55 WHERE table_ident = 'orders';\n"
        "UPDATE _sys_table_meta SET last_id = 2 WHERE table_ident <> 'orders';\n";
  }
  sql += fmt::format("PRAGMA application_id = {}; PRAGMA user_version = {};\nCOMMIT;\n", 0x564C4B00, format);
  return sql;
}

// Writes a file of that format at `path`; false when SQLite refused any of it.
inline bool write_old_format_file(const std::filesystem::path& path, int format) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return false;
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db, old_format_sql(format).c_str(), nullptr, nullptr, &message);
  if (message != nullptr) fmt::print(stderr, "fixture: {}\n", message);
  sqlite3_free(message);
  sqlite3_close_v2(db);
  return rc == SQLITE_OK;
}

}  // namespace velk::core::testing
