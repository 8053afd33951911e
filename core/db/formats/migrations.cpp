// Bringing a file of an older format (1 to 18) up to the current one, a copy set aside first.
#include "core/db/formats/migrations.hpp"

#include <fmt/format.h>

#include <charconv>
#include <vector>

#include "core/db/files/file_ops.hpp"
#include "core/db/formats/format.hpp"
#include "core/db/integrity/integrity.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/db/system_tables/schema_sql.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/expected.hpp"

namespace velk::core::db {
namespace {

using schema_sql::create_table;

#define VELK_NOW "(datetime('now'))"
#define VELK_FLAG(column, fallback) column " INTEGER NOT NULL DEFAULT " #fallback " CHECK (" column " IN (0, 1))"

constexpr std::string_view field_meta_v5_columns =
    "table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE, "
    "field_ident TEXT NOT NULL, display_name TEXT NOT NULL, type_tag TEXT NOT NULL, "
    "type_json TEXT NOT NULL, display_order INTEGER NOT NULL DEFAULT 0, description TEXT, "
    "formula TEXT";
constexpr std::string_view field_meta_v1_copied =
    "table_ident, field_ident, display_name, type_tag, type_json, display_order, description";

constexpr std::string_view permissions_v10_columns =
    "role_id INTEGER NOT NULL REFERENCES _sys_roles(id) ON DELETE CASCADE, "
    "table_ident TEXT NOT NULL, " VELK_FLAG("can_read", 0) ", " VELK_FLAG("can_create", 0) ", " VELK_FLAG(
        "can_update", 0) ", " VELK_FLAG("can_delete", 0) ", row_filter TEXT";
constexpr std::string_view permissions_v9_copied = "role_id, table_ident, can_read, can_create, can_update, can_delete";

constexpr std::string_view devices_v2_columns =
    "name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, paired_at TEXT NOT NULL DEFAULT " VELK_NOW
    ", last_seen TEXT, " VELK_FLAG("revoked", 0);

// Create the table under a temporary name, copy the named columns, drop the old, rename.
std::string rebuild(std::string_view table, std::string_view temporary, std::string_view columns, std::string_view key,
                    std::string_view copied) {
  return fmt::format(
      "CREATE TABLE {1} ({2}, {3}) STRICT;\n"
      "INSERT INTO {1} ({4}) SELECT {4} FROM {0};\n"
      "DROP TABLE {0};\n"
      "ALTER TABLE {1} RENAME TO {0};\n",
      table, temporary, columns, key, copied);
}

std::string field_meta_rebuild(int format) {
  const std::string key = "PRIMARY KEY (table_ident, field_ident)";
  std::string columns(field_meta_v5_columns);
  std::string copied(field_meta_v1_copied);
  if (format >= 6) {
    columns += ", rules TEXT";
    copied += ", formula";
  }
  if (format >= 8) {
    columns += ", formatting TEXT";
    copied += ", rules";
  }
  return rebuild("_sys_field_meta", fmt::format("_sys_field_meta_v{}", format), columns, key, copied);
}

std::string permissions_rebuild(int format) {
  std::string columns(permissions_v10_columns);
  std::string copied(permissions_v9_copied);
  if (format >= 11) {
    columns += ", field_access TEXT";
    copied += ", row_filter";
  }
  return rebuild("_sys_permissions", fmt::format("_sys_permissions_v{}", format), columns,
                 "PRIMARY KEY (role_id, table_ident)", copied);
}

velk::Expected<std::string, CoreError> audit_columns_step(const Connection& db) {
  // The person's tables by the one rule every other part uses: a table whose name merely starts
  // with an underscore or with "SQLite" in any case is still theirs and needs the columns.
  auto tables = user_table_names(db);
  if (!tables) return std::unexpected(tables.error());
  std::string sql;
  for (const std::string& table : *tables) {
    auto columns = table_columns(db, table);
    if (!columns) return std::unexpected(columns.error());
    for (std::string_view column : {"_created_at", "_created_by", "_updated_at", "_updated_by"}) {
      bool present = false;
      for (const ColumnShape& shape : *columns) present = present || shape.name == column;
      if (!present) {
        sql += fmt::format("ALTER TABLE {} ADD COLUMN {} TEXT;\n", quote_ident(table), quote_ident(column));
      }
    }
  }
  return sql;
}

velk::Expected<bool, CoreError> has_row(const Connection& db, std::string_view sql) {
  auto found = db.first_int64(sql);
  if (!found) return std::unexpected(CoreError(found.error()));
  return found->has_value();
}

velk::Expected<std::string, CoreError> autoincrement_step(const Connection& db) {
  std::string sql;
  auto users = uses_autoincrement(db, "_sys_users");
  if (!users) return std::unexpected(users.error());
  if (!*users) {
    sql +=
        "CREATE TABLE _sys_users_v16 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "login TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL, password_hash TEXT, " VELK_FLAG(
            "is_active",
            1) ", created_at TEXT NOT NULL DEFAULT " VELK_NOW
               ") STRICT;\n"
               "INSERT INTO _sys_users_v16 (id, login, display_name, password_hash, is_active, created_at) "
               "SELECT id, login, display_name, password_hash, is_active, created_at FROM _sys_users;\n"
               "CREATE TEMP TABLE _roles_kept_v16 AS SELECT user_id, role_id FROM _sys_user_roles;\n"
               "DROP TABLE _sys_user_roles;\n"
               "DROP TABLE _sys_users;\n"
               "ALTER TABLE _sys_users_v16 RENAME TO _sys_users;\n" +
        create_table(schema_sql::user_roles, false) +
        "INSERT INTO _sys_user_roles (user_id, role_id) SELECT user_id, role_id FROM _roles_kept_v16;\n"
        "DROP TABLE _roles_kept_v16;\n";
  }
  auto devices = uses_autoincrement(db, "_sys_devices");
  if (!devices) return std::unexpected(devices.error());
  if (!*devices) {
    sql += fmt::format(
        "CREATE TABLE _sys_devices_v16 (id INTEGER PRIMARY KEY AUTOINCREMENT, {}) STRICT;\n"
        "INSERT INTO _sys_devices_v16 (id, name, token_hash, paired_at, last_seen, revoked) "
        "SELECT id, name, token_hash, paired_at, last_seen, revoked FROM _sys_devices;\n"
        "DROP TABLE _sys_devices;\n"
        "ALTER TABLE _sys_devices_v16 RENAME TO _sys_devices;\n",
        devices_v2_columns);
  }
  return sql;
}

velk::Expected<std::string, CoreError> last_id_step(const Connection& db) {
  std::string sql;
  auto has_last_id = has_row(db, "SELECT 1 FROM pragma_table_info('_sys_table_meta') WHERE name = 'last_id'");
  if (!has_last_id) return std::unexpected(has_last_id.error());
  if (!*has_last_id) sql += "ALTER TABLE _sys_table_meta ADD COLUMN last_id INTEGER NOT NULL DEFAULT 0;\n";
  auto has_history = has_row(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '_sys_history'");
  if (!has_history) return std::unexpected(has_history.error());
  auto tables = user_table_names(db);
  if (!tables) return std::unexpected(tables.error());
  for (const std::string& table : *tables) {
    const std::string literal = quote_literal(table);
    const std::string history =
        *has_history
            ? fmt::format(", coalesce((SELECT max(row_id) FROM _sys_history WHERE table_ident = {}), 0)", literal)
            : std::string();
    sql += fmt::format(
        "UPDATE _sys_table_meta SET last_id = max(last_id, coalesce((SELECT max({}) FROM {}), 0){}) "
        "WHERE table_ident = {};\n",
        quote_ident("_id"), quote_ident(table), history, literal);
  }
  return sql;
}

// Runs one step as its own transaction; a failure rolls it back at once.
velk::Expected<void, SqliteError> run_step(const Connection& db, const std::string& step_sql, std::int32_t format) {
  auto done = db.exec(fmt::format("BEGIN; {} PRAGMA user_version = {}; COMMIT;", step_sql, format));
  if (!done && db.in_transaction())
    velk::ignore(db.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
  return done;
}

// Takes the copy through a hidden sibling, flushed and then moved into place, so a copy that
// exists is always complete, even when the process was stopped while writing it.
velk::Expected<void, std::string> set_aside_copy(const Connection& db, const std::filesystem::path& copy) {
  const std::filesystem::path partial = work_sibling(copy, "part");
  // The name's own bytes: SQLite hands them to the file system as they are.
  auto vacuumed = db.run("VACUUM INTO ?1", partial.native());
  if (!vacuumed) {
    remove_database_files(partial);
    return std::unexpected(sqlite_error_text(vacuumed.error()));
  }
  auto moved = put_in_place(partial, copy, TakingName::only_where_free);
  if (!moved) remove_database_files(partial);
  return moved;
}

}  // namespace

std::filesystem::path migration_copy_path(const std::filesystem::path& path, std::int32_t format) {
  std::filesystem::path copy = path;
  copy.replace_extension(fmt::format(".v{}.backup.vlk", format));
  return copy;
}

bool parse_migration_copy_name(const std::filesystem::path& path) {
  if (!path.has_filename()) return false;
  const std::string name = path.filename().native();
  constexpr std::string_view ending = ".backup.vlk";
  if (name.size() < ending.size() || !name.ends_with(ending)) return false;
  const std::string_view rest = std::string_view(name).substr(0, name.size() - ending.size());
  const std::size_t mark = rest.rfind(".v");
  if (mark == std::string_view::npos || mark == 0 || mark + 2 >= rest.size()) return false;
  const std::string_view digits = rest.substr(mark + 2);
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  std::int32_t format = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), format);
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) return false;
  const std::filesystem::path database = path.parent_path() / (std::string(rest.substr(0, mark)) + ".vlk");
  return migration_copy_path(database, format) == path;
}

velk::Expected<std::optional<std::string>, CoreError> migration_step_sql(const Connection& db, std::int32_t format) {
  using Step = std::optional<std::string>;
  switch (format) {
    case 2:
      return Step(fmt::format("CREATE TABLE IF NOT EXISTS _sys_devices (id INTEGER PRIMARY KEY, {}) STRICT;\n",
                              devices_v2_columns));
    case 3: return Step(create_table(schema_sql::forms, true));
    case 4:
      return Step(create_table(schema_sql::relationships, true) + create_table(schema_sql::relationship_fields, true));
    case 5:
    case 6:
    case 8: return Step(field_meta_rebuild(format));
    case 7: return Step(create_table(schema_sql::styles, true));
    case 9: return Step(create_table(schema_sql::queries, true));
    case 10:
    case 11: return Step(permissions_rebuild(format));
    case 12: {
      auto sql = audit_columns_step(db);
      if (!sql) return std::unexpected(sql.error());
      return Step(std::move(*sql));
    }
    case 13: return Step(std::string());
    case 14: {
      auto has_folder = has_row(db, "SELECT 1 FROM pragma_table_info('_sys_table_meta') WHERE name = 'folder'");
      if (!has_folder) return std::unexpected(has_folder.error());
      return Step(*has_folder ? std::string() : "ALTER TABLE _sys_table_meta ADD COLUMN folder TEXT;");
    }
    case 15: return Step(create_table(schema_sql::apps, true) + create_table(schema_sql::app_tables, true));
    case 16: {
      auto sql = autoincrement_step(db);
      if (!sql) return std::unexpected(sql.error());
      return Step(std::move(*sql));
    }
    case 17:
      return Step(schema_sql::history_batch() +
                  "INSERT INTO _sys_meta (key, value) VALUES ('history_since', datetime('now')) "
                  "ON CONFLICT(key) DO NOTHING;\n");
    case 18: {
      auto sql = last_id_step(db);
      if (!sql) return std::unexpected(sql.error());
      return Step(std::move(*sql));
    }
    case 19: return Step(create_table(schema_sql::macros, true));
    default: return Step();
  }
}

velk::Expected<void, CoreError> migrate_schema(const Connection& db, const std::filesystem::path& path,
                                               std::int32_t from_format) {
  const std::filesystem::path copy = migration_copy_path(path, from_format);
  if (!anything_at(copy)) {
    if (auto kept = set_aside_copy(db, copy); !kept) {
      return std::unexpected(CoreError::invalid(
          fmt::format("could not back up {} before migrating: {}", display_path(path), kept.error())));
    }
  }
  for (std::int32_t format = from_format + 1; format <= current_format; ++format) {
    auto step = migration_step_sql(db, format);
    if (!step) return std::unexpected(step.error());
    if (!*step) {
      return std::unexpected(CoreError::invalid(fmt::format("no migration defined for format {}", format)));
    }
    if (auto done = run_step(db, **step, format); !done) {
      // Earlier steps stay committed: say where the file was left, not that nothing changed.
      const std::string left = format - 1 == from_format
                                   ? std::string("The database is unchanged")
                                   : fmt::format("The database was left at format {}", format - 1);
      return std::unexpected(CoreError::invalid(
          fmt::format("migrating {} to format {} failed: {}. {} and a backup is at {}", display_path(path), format,
                      sqlite_error_text(done.error()), left, display_path(copy))));
    }
  }
  return {};
}

#undef VELK_FLAG
#undef VELK_NOW

}  // namespace velk::core::db
