// The CREATE statements of the _sys_ tables a database gets only when first used: variables,
// saved grids, message tables and their kept originals, the versions shown to a sight. They live
// here, beside the tables of a new file, so that the list of what this program writes
// (system_objects.hpp) is made of both.
#pragma once

#include <array>
#include <string_view>

namespace velk::core::db::lazy_tables {

inline constexpr std::string_view variables =
    "CREATE TABLE IF NOT EXISTS _sys_variables (\n"
    "  id           INTEGER PRIMARY KEY,\n"
    "  table_ident  TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE,\n"
    "  ident        TEXT NOT NULL,\n"
    "  name         TEXT NOT NULL,\n"
    "  definition   TEXT NOT NULL,\n"
    "  created_at   TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "  updated_at   TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "  UNIQUE (table_ident, ident)\n"
    ") STRICT;";

inline constexpr std::string_view grids =
    "CREATE TABLE IF NOT EXISTS _sys_grids (id INTEGER PRIMARY KEY, "
    "table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE, name TEXT NOT NULL, "
    "definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT (datetime('now')), "
    "updated_at TEXT NOT NULL DEFAULT (datetime('now')), UNIQUE (table_ident, name)) STRICT";

inline constexpr std::string_view messages =
    "CREATE TABLE IF NOT EXISTS _sys_messages (\n"
    "  table_ident TEXT PRIMARY KEY REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE,\n"
    "  customers TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE,\n"
    "  definition TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "  updated_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    ") STRICT;";

inline constexpr std::string_view message_files =
    "CREATE TABLE IF NOT EXISTS _sys_message_bytes (\n"
    "  table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE,\n"
    "  sha256 TEXT NOT NULL,\n"
    "  size INTEGER NOT NULL,\n"
    "  bytes BLOB NOT NULL,\n"
    "  PRIMARY KEY (table_ident, sha256)\n"
    ") STRICT;\n"
    "CREATE TABLE IF NOT EXISTS _sys_message_files (\n"
    "  table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE,\n"
    "  row_id INTEGER NOT NULL,\n"
    "  name TEXT NOT NULL,\n"
    "  sha256 TEXT NOT NULL,\n"
    "  added_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "  PRIMARY KEY (table_ident, row_id)\n"
    ") STRICT;\n"
    "CREATE INDEX IF NOT EXISTS _sys_message_files_sha256 ON _sys_message_files (table_ident, sha256);";

// The version and stamps a record is shown with to callers whose roles hide one set of its table's
// fields (the sight key names that set), while the record's own version is still `true_version`: a
// change of fields they cannot see leaves what they see where it was (core/data/reading/shown_versions.hpp).
inline constexpr std::string_view shown_versions =
    "CREATE TABLE IF NOT EXISTS _sys_shown_versions (\n"
    "  table_ident TEXT NOT NULL REFERENCES _sys_table_meta(table_ident) ON DELETE CASCADE,\n"
    "  sight_key TEXT NOT NULL,\n"
    "  record INTEGER NOT NULL,\n"
    "  true_version INTEGER NOT NULL,\n"
    "  version INTEGER NOT NULL,\n"
    "  updated_at TEXT,\n"
    "  updated_by TEXT,\n"
    "  PRIMARY KEY (table_ident, record, sight_key)\n"
    ") STRICT, WITHOUT ROWID;";

// Every statement above: a table made on first use is written here and nowhere else.
inline constexpr std::array all{variables, grids, messages, message_files, shown_versions};

// Tables earlier versions of this program made and this one only removes (at the opening of a
// database for writing); a copy taken before that may still hold them.
inline constexpr std::array<std::string_view, 1> retired{"_sys_message_originals"};

}  // namespace velk::core::db::lazy_tables
