// The CREATE statements of the _sys_ tables, shared by new files and the migrations.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::db::schema_sql {

// A table's column list (with table constraints), without CREATE and STRICT around it.
struct TableBody {
  std::string_view name;
  std::string_view body;
};

// "CREATE TABLE [IF NOT EXISTS] name (body) STRICT;"
std::string create_table(const TableBody& table, bool if_not_exists);

extern const TableBody meta;
extern const TableBody table_meta;
extern const TableBody field_meta;
extern const TableBody roles;
extern const TableBody users;
extern const TableBody user_roles;
extern const TableBody permissions;
extern const TableBody devices;
extern const TableBody finds;
extern const TableBody relationships;
extern const TableBody relationship_fields;
extern const TableBody forms;
extern const TableBody macros;
extern const TableBody reports;
extern const TableBody queries;
extern const TableBody styles;
extern const TableBody apps;
extern const TableBody app_tables;

// The tables of a new file, the two roles, and (separately) the history and sign-in tables
// with their indexes, which the migration that adds them may meet already present.
std::string schema_batch();
std::string history_batch();

}  // namespace velk::core::db::schema_sql
