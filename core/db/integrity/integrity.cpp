// The integrity check: damage, broken references and disagreements between tables and catalog.
#include "core/db/integrity/integrity.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/db/system_tables/schema_queries.hpp"

namespace velk::core::db {
namespace {

struct SystemColumn {
  std::string_view name;
  std::string_view purpose;
};
constexpr SystemColumn system_columns[] = {
    {"_id", "row identity"},
    {"_version", "detecting concurrent edits"},
    {"_created_at", "detecting concurrent edits"},
    {"_created_by", "detecting concurrent edits"},
    {"_updated_at", "detecting concurrent edits"},
    {"_updated_by", "detecting concurrent edits"},
};

bool is_system_column(std::string_view name) {
  return std::any_of(std::begin(system_columns), std::end(system_columns),
                     [&](const SystemColumn& c) { return c.name == name; });
}

}  // namespace

velk::Expected<FieldCatalog, CoreError> load_field_catalog(const Connection& db) {
  auto stmt =
      db.prepare("SELECT table_ident, field_ident, type_tag FROM _sys_field_meta ORDER BY table_ident, field_ident");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  FieldCatalog catalog;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) return catalog;
    catalog[stmt->column_bytes(0)].push_back(FieldTag{stmt->column_bytes(1), stmt->column_bytes(2)});
  }
}

velk::Expected<std::vector<ColumnShape>, CoreError> table_columns(const Connection& db, std::string_view table) {
  // The table-valued form of PRAGMA table_info takes the name as a bound parameter.
  auto stmt = db.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, table);
  std::vector<ColumnShape> columns;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    columns.push_back({stmt->column_bytes(0), stmt->column_bytes(1), stmt->column_int64(2) != 0,
                       stmt->column_is_null(3) ? std::nullopt : std::optional(stmt->column_bytes(3)),
                       stmt->column_int64(4) != 0});
  }
  std::sort(columns.begin(), columns.end());
  return columns;
}

velk::Expected<std::vector<IntegrityFinding>, CoreError> check_integrity(const Connection& db) {
  std::vector<IntegrityFinding> findings;

  auto report = db.first_text("PRAGMA integrity_check");
  if (!report) return std::unexpected(CoreError(report.error()));
  if (!*report) return std::unexpected(CoreError(SqliteError{101, "no rows returned"}));
  if (**report != "ok") {
    findings.push_back({"storage", fmt::format("SQLite reports the file is damaged: {}", **report)});
    return findings;
  }

  auto broken = db.prepare("SELECT \"table\", rowid FROM pragma_foreign_key_check()");
  if (!broken) return std::unexpected(CoreError(broken.error()));
  for (;;) {
    auto row = broken->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::string rowid = broken->column_is_null(1) ? "" : fmt::format(" (rowid {})", broken->column_int64(1));
    findings.push_back({"references", fmt::format("a row in '{}'{} points at something that no "
                                                  "longer exists",
                                                  broken->column_bytes(0), rowid)});
  }

  auto catalog = load_field_catalog(db);
  if (!catalog) return std::unexpected(catalog.error());
  auto tables = user_table_names(db);
  if (!tables) return std::unexpected(tables.error());
  const std::set<std::string> table_set(tables->begin(), tables->end());

  for (const auto& [table, fields] : *catalog) {
    if (!table_set.contains(table)) {
      findings.push_back({"catalog", fmt::format("the catalog describes a table '{}' that does not "
                                                 "exist, so anything referring to it will fail when "
                                                 "it is used",
                                                 table)});
      continue;
    }
    auto columns = table_columns(db, table);
    if (!columns) return std::unexpected(columns.error());
    for (const auto& field : fields) {
      const bool has_column =
          std::any_of(columns->begin(), columns->end(), [&](const ColumnShape& c) { return c.name == field.ident; });
      // A field with a formula is worked out, not stored: a calculated field's column is a
      // generated one, which PRAGMA table_info leaves out, and a summary has none at all.
      if (!has_column) {
        auto worked_out = db.first_int64(
            "SELECT count(*) FROM _sys_field_meta WHERE table_ident = ?1 AND field_ident = ?2 AND formula IS NOT NULL",
            table, field.ident);
        if (!worked_out) return std::unexpected(CoreError(worked_out.error()));
        if (worked_out->value_or(0) > 0) continue;
        findings.push_back({"catalog", fmt::format("the catalog lists a field '{}' on '{}' that has "
                                                   "no column, so the grid will show it and every "
                                                   "read of it will fail",
                                                   field.ident, table)});
      }
    }
  }

  for (const std::string& table : *tables) {
    auto columns = table_columns(db, table);
    if (!columns) return std::unexpected(columns.error());
    const auto described = catalog->find(table);
    for (const ColumnShape& column : *columns) {
      if (is_system_column(column.name)) continue;
      const bool in_catalog =
          described != catalog->end() && std::any_of(described->second.begin(), described->second.end(),
                                                     [&](const FieldTag& field) { return field.ident == column.name; });
      if (!in_catalog) {
        findings.push_back({"catalog", fmt::format("'{}' has a column '{}' the catalog does not "
                                                   "describe, so it is invisible in the app and its "
                                                   "name and type are unrecorded",
                                                   table, column.name)});
      }
    }
    for (const SystemColumn& system : system_columns) {
      const bool present =
          std::any_of(columns->begin(), columns->end(), [&](const ColumnShape& c) { return c.name == system.name; });
      if (!present) {
        findings.push_back({"system-columns", fmt::format("'{}' has no '{}' column, so {} cannot "
                                                          "work on it",
                                                          table, system.name, system.purpose)});
      }
    }
  }

  auto orphans = db.prepare(
      "SELECT DISTINCT table_ident FROM _sys_permissions WHERE table_ident NOT IN "
      "(SELECT table_ident FROM _sys_table_meta)");
  if (!orphans) return std::unexpected(CoreError(orphans.error()));
  for (;;) {
    auto row = orphans->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    findings.push_back({"catalog", fmt::format("permissions still exist for '{}', which has been "
                                               "deleted; recreating a table with that name will "
                                               "collide",
                                               orphans->column_bytes(0))});
  }
  return findings;
}

}  // namespace velk::core::db
