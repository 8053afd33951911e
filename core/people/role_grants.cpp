// A role's grants on tables: describing a role, granting one table, granting an app's tables.
#include "core/people/role_grants.hpp"

#include <vector>

#include <fmt/format.h>

#include "core/access/message_follow.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/json/json.hpp"
#include "core/people/accounts.hpp"
#include "core/people/people_savepoint.hpp"
#include "core/people/record_filter_check.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::people {
namespace {

constexpr TablePermissions all_rights{true, true, true, true};

velk::Expected<void, CoreError> store_grant_row(const Connection& db, std::int64_t role_id, std::string_view table,
                                                TablePermissions p, const std::optional<std::string>& filter,
                                                const std::optional<std::string>& field_access, bool rights_only) {
  const std::string sql = fmt::format(
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create, can_update, can_delete, row_filter,"
      " field_access) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"
      " ON CONFLICT (role_id, table_ident) DO UPDATE SET can_read = excluded.can_read,"
      " can_create = excluded.can_create, can_update = excluded.can_update, can_delete = excluded.can_delete{}",
      rights_only ? "" : ", row_filter = excluded.row_filter, field_access = excluded.field_access");
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, role_id).bind(2, table).bind(3, p.read ? 1 : 0).bind(4, p.create ? 1 : 0).bind(5, p.update ? 1 : 0);
  stmt->bind(6, p.delete_ ? 1 : 0).bind(7, filter).bind(8, field_access);
  if (auto done = stmt->run(); !done) return std::unexpected(CoreError(done.error()));
  return {};
}

}  // namespace

velk::Expected<RoleDef, CoreError> describe_role(const Connection& db, std::string_view role_name) {
  auto role_stmt = db.prepare("SELECT id, name, is_admin FROM _sys_roles WHERE name = ?1");
  if (!role_stmt) return std::unexpected(no_such_role(role_name));
  role_stmt->bind(1, role_name);
  auto found = role_stmt->step();
  if (!found || !*found) return std::unexpected(no_such_role(role_name));
  RoleDef out;
  out.role = Role{role_stmt->column_int64(0), role_stmt->column_text(1), role_stmt->column_int64(2) != 0};
  auto grant_stmt = db.prepare(
      "SELECT can_read, can_create, can_update, can_delete, row_filter, field_access FROM _sys_permissions"
      " WHERE role_id = ?1 AND table_ident = ?2");
  if (!grant_stmt) return std::unexpected(CoreError(grant_stmt.error()));
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& table : *tables) {
    TableGrant grant{table.ident, table.display_name, {}, std::nullopt, {}};
    if (out.role.is_admin) {
      grant.permissions = all_rights;
      out.grants.push_back(std::move(grant));
      continue;
    }
    grant_stmt->reset();
    grant_stmt->bind(1, out.role.id).bind(2, table.ident);
    auto row = grant_stmt->step();
    // A missing row, or one that cannot be read, stands for no access at all.
    if (row && *row) {
      grant.permissions = TablePermissions{grant_stmt->column_int64(0) != 0, grant_stmt->column_int64(1) != 0,
                                           grant_stmt->column_int64(2) != 0, grant_stmt->column_int64(3) != 0};
      grant.filter = grant_stmt->column_optional_text(4);
      if (auto text = grant_stmt->column_optional_text(5)) {
        auto access = json::from_text<FieldAccess>(*text);
        if (!access) {
          return std::unexpected(
              CoreError::invalid(fmt::format("the field access rules for '{}' on '{}' cannot be read ({})", role_name,
                                             table.display_name, access.error().text())));
        }
        grant.field_access = std::move(*access);
      }
    }
    out.grants.push_back(std::move(grant));
  }
  return out;
}

velk::Expected<void, CoreError> grant_table(const Connection& db, const TableGrantRequest& request) {
  auto def = load_table_def(db, request.table);
  if (!def) return std::unexpected(def.error());
  std::optional<std::string> filter;
  if (request.filter) {
    const std::string_view trimmed = trim_white_space(*request.filter);
    if (!trimmed.empty()) {
      if (auto checked = record_filter_sql(db, request.table, trimmed); !checked)
        return std::unexpected(checked.error());
      filter = std::string(trimmed);
    }
  }
  // The map iterates in byte order, so the first unknown ident in that order is the one reported.
  for (const auto& [ident, kind] : request.field_access) {
    if (field_by_ident(*def, ident) || request.remembered.contains(ident)) continue;
    return std::unexpected(
        with_said(CoreError::invalid(fmt::format("no field '{}' in '{}' to set access on", ident, def->display_name)),
                  said("people.noSuchField", {{"field", ident}, {"table", def->display_name}})));
  }
  std::optional<std::string> access;
  if (!request.field_access.empty()) access = json::to_text(request.field_access);
  auto role_id = role_id_by_name(db, request.role);
  if (!role_id) return std::unexpected(role_id.error());
  auto savepoint = PeopleSavepoint::begin(db);
  if (!savepoint) return std::unexpected(savepoint.error());
  if (auto stored = store_grant_row(db, *role_id, request.table, request.permissions, filter, access, false); !stored) {
    return stored;
  }
  // Message tables never give more than their customer tables do.
  if (auto aligned = align_message_permissions(db); !aligned) return aligned;
  return savepoint->release();
}

velk::Expected<void, CoreError> grant_app(const Connection& db, std::string_view role, std::string_view app_sent,
                                          TablePermissions permissions) {
  const std::string wanted = lower_text(trim_white_space(app_sent));
  auto apps = db.prepare("SELECT id, name FROM _sys_apps ORDER BY position, id");
  if (!apps) return std::unexpected(CoreError(apps.error()));
  std::optional<std::pair<std::int64_t, std::string>> app;
  while (!app) {
    auto row = apps->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (lower_text(apps->column_text(1)) == wanted) app.emplace(apps->column_int64(0), apps->column_text(1));
  }
  if (!app) {
    return std::unexpected(with_said(CoreError::invalid(fmt::format("there is no app named '{}'", app_sent)),
                                     said("apps.noSuch", {{"name", std::string(app_sent)}})));
  }
  auto tables_stmt =
      db.prepare("SELECT table_ident FROM _sys_app_tables WHERE app_id = ?1 ORDER BY position, table_ident");
  if (!tables_stmt) return std::unexpected(CoreError(tables_stmt.error()));
  tables_stmt->bind(1, app->first);
  std::vector<std::string> tables;
  while (true) {
    auto row = tables_stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    tables.push_back(tables_stmt->column_text(0));
  }
  if (tables.empty()) {
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("the app '{}' shows no tables, so there is nothing to grant", app->second)),
        said("apps.nothingToGrant", {{"name", app->second}})));
  }
  auto role_id = role_id_by_name(db, role);
  if (!role_id) return std::unexpected(role_id.error());
  auto savepoint = PeopleSavepoint::begin(db);
  if (!savepoint) return std::unexpected(savepoint.error());
  // A new row has no filter and no field access; an existing row keeps its own.
  for (const std::string& table : tables) {
    if (auto stored = store_grant_row(db, *role_id, table, permissions, std::nullopt, std::nullopt, true); !stored) {
      return stored;
    }
  }
  if (auto aligned = align_message_permissions(db); !aligned) return aligned;
  return savepoint->release();
}

}  // namespace velk::core::people
