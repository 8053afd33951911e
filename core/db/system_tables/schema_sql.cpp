// The CREATE statements of the _sys_ tables, shared by new files and the migrations.
#include "core/db/system_tables/schema_sql.hpp"

#include <fmt/format.h>

namespace velk::core::db::schema_sql {

#define VELK_NOW "(datetime('now'))"
#define VELK_FLAG(column, fallback) column " INTEGER NOT NULL DEFAULT " #fallback " CHECK (" column " IN (0, 1))"

const TableBody meta{"_sys_meta", "key TEXT PRIMARY KEY, value TEXT NOT NULL"};

const TableBody table_meta{"_sys_table_meta",
                           "table_ident TEXT PRIMARY KEY, display_name TEXT NOT NULL, description TEXT, folder TEXT, "
                           "created_at TEXT NOT NULL DEFAULT " VELK_NOW ", updated_at TEXT NOT NULL DEFAULT " VELK_NOW
                           ", last_id INTEGER NOT NULL DEFAULT 0"};

const TableBody field_meta{"_sys_field_meta",
                           "table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE, "
                           "field_ident TEXT NOT NULL, display_name TEXT NOT NULL, type_tag TEXT NOT NULL, "
                           "type_json TEXT NOT NULL, display_order INTEGER NOT NULL DEFAULT 0, description TEXT, "
                           "formula TEXT, rules TEXT, formatting TEXT, PRIMARY KEY (table_ident, field_ident)"};

const TableBody roles{"_sys_roles", "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, " VELK_FLAG("is_admin", 0)};

const TableBody users{"_sys_users",
                      "id INTEGER PRIMARY KEY AUTOINCREMENT, login TEXT NOT NULL UNIQUE, "
                      "display_name TEXT NOT NULL, password_hash TEXT, " VELK_FLAG(
                          "is_active", 1) ", created_at TEXT NOT NULL DEFAULT " VELK_NOW};

const TableBody user_roles{"_sys_user_roles",
                           "user_id INTEGER NOT NULL REFERENCES _sys_users(id) ON DELETE CASCADE, "
                           "role_id INTEGER NOT NULL REFERENCES _sys_roles(id) ON DELETE CASCADE, "
                           "PRIMARY KEY (user_id, role_id)"};

const TableBody permissions{
    "_sys_permissions",
    "role_id INTEGER NOT NULL REFERENCES _sys_roles(id) ON DELETE CASCADE, "
    "table_ident TEXT NOT NULL, " VELK_FLAG("can_read", 0) ", " VELK_FLAG("can_create", 0) ", " VELK_FLAG(
        "can_update", 0) ", " VELK_FLAG("can_delete",
                                        0) ", row_filter TEXT, field_access TEXT, PRIMARY KEY (role_id, table_ident)"};

const TableBody devices{"_sys_devices",
                        "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                        "token_hash TEXT NOT NULL UNIQUE, paired_at TEXT NOT NULL DEFAULT " VELK_NOW
                        ", last_seen TEXT, " VELK_FLAG("revoked", 0)};

const TableBody finds{"_sys_finds",
                      "id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, name TEXT NOT NULL, "
                      "definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT " VELK_NOW
                      ", UNIQUE (table_ident, name)"};

const TableBody relationships{"_sys_relationships",
                              "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
                              "from_table TEXT NOT NULL, to_table TEXT NOT NULL, "
                              "created_at TEXT NOT NULL DEFAULT " VELK_NOW};

const TableBody relationship_fields{
    "_sys_relationship_fields",
    "relationship INTEGER NOT NULL REFERENCES _sys_relationships(id) ON DELETE CASCADE, "
    "position INTEGER NOT NULL, from_field TEXT NOT NULL, to_field TEXT NOT NULL, "
    "PRIMARY KEY (relationship, position)"};

const TableBody forms{"_sys_forms",
                      "id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, name TEXT NOT NULL, "
                      "definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT " VELK_NOW
                      ", updated_at TEXT NOT NULL DEFAULT " VELK_NOW ", UNIQUE (table_ident, name)"};

const TableBody macros{"_sys_macros",
                       "id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, "
                       "name TEXT NOT NULL COLLATE NOCASE, definition TEXT NOT NULL, "
                       "created_at TEXT NOT NULL DEFAULT " VELK_NOW ", updated_at TEXT NOT NULL DEFAULT " VELK_NOW
                       ", UNIQUE (table_ident, name)"};

const TableBody reports{"_sys_reports",
                        "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, folder TEXT, "
                        "definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT " VELK_NOW
                        ", updated_at TEXT NOT NULL DEFAULT " VELK_NOW};

#define VELK_NAMED_DESIGN                                                         \
  "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, definition TEXT NOT NULL, " \
  "created_at TEXT NOT NULL DEFAULT " VELK_NOW ", updated_at TEXT NOT NULL DEFAULT " VELK_NOW

const TableBody queries{"_sys_queries", VELK_NAMED_DESIGN};
const TableBody styles{"_sys_styles", VELK_NAMED_DESIGN};

const TableBody apps{"_sys_apps",
                     "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
                     "position INTEGER NOT NULL, created_at TEXT NOT NULL DEFAULT " VELK_NOW
                     ", updated_at TEXT NOT NULL DEFAULT " VELK_NOW};

const TableBody app_tables{"_sys_app_tables",
                           "app_id INTEGER NOT NULL REFERENCES _sys_apps(id) ON DELETE CASCADE, "
                           "table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE, "
                           "position INTEGER NOT NULL, PRIMARY KEY (app_id, table_ident)"};

#undef VELK_NAMED_DESIGN
#undef VELK_FLAG

std::string create_table(const TableBody& table, bool if_not_exists) {
  return fmt::format("CREATE TABLE {}{} ({}) STRICT;\n", if_not_exists ? "IF NOT EXISTS " : "", table.name, table.body);
}

std::string schema_batch() {
  std::string sql;
  for (const TableBody* table : {&meta, &table_meta, &field_meta, &roles, &users, &user_roles, &permissions, &devices,
                                 &finds, &relationships, &relationship_fields, &forms}) {
    sql += create_table(*table, false);
  }
  sql += create_table(macros, true);
  for (const TableBody* table : {&reports, &queries, &styles}) sql += create_table(*table, false);
  sql += create_table(apps, true);
  sql += create_table(app_tables, true);
  sql +=
      "INSERT INTO _sys_roles (id, name, is_admin) VALUES (1, 'Administrator', 1);\n"
      "INSERT INTO _sys_roles (id, name, is_admin) VALUES (2, 'User', 0);\n";
  return sql;
}

// The kinds are checked as equalities rather than `kind IN (...)`: SQLite builds a throw-away
// b-tree of an IN list of more than two values each time the check runs, which was a third of the
// cost of writing the history rows of an import. Files made before keep the IN form, which means the
// same.
std::string history_batch() {
  return "CREATE TABLE IF NOT EXISTS _sys_history (id INTEGER PRIMARY KEY, "
         "table_ident TEXT NOT NULL, row_id INTEGER NOT NULL, field_ident TEXT, at TEXT NOT NULL, "
         "\"by\" TEXT NOT NULL, by_user_id INTEGER, old TEXT, new TEXT, kind TEXT NOT NULL CHECK "
         "(kind = 'added' OR kind = 'changed' OR kind = 'deleted' OR kind = 'restored')) STRICT;\n"
         "CREATE INDEX IF NOT EXISTS idx_sys_history_row ON _sys_history (table_ident, row_id, at);\n"
         "CREATE TABLE IF NOT EXISTS _sys_signins (id INTEGER PRIMARY KEY, "
         "at TEXT NOT NULL DEFAULT " VELK_NOW
         ", login TEXT NOT NULL, user_id INTEGER, "
         "device_id INTEGER, device_name TEXT, outcome TEXT NOT NULL CHECK (outcome IN ('ok', "
         "'wrong_password', 'unknown_login', 'suspended', 'device_revoked', 'throttled')), "
         "address TEXT) STRICT;\n"
         "CREATE INDEX IF NOT EXISTS idx_sys_signins_at ON _sys_signins (at);\n";
}

#undef VELK_NOW

}  // namespace velk::core::db::schema_sql
