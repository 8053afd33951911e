// Accounts and the table rights of their roles, read from _sys_users, _sys_roles and _sys_permissions.
#include "core/access/table_rights.hpp"

namespace velk::core::access {

velk::Expected<AccountStanding, CoreError> account_standing(const Connection& db, std::int64_t user_id,
                                                            KeptStatements* kept) {
  auto stmt =
      prepare_kept(db,
                   "SELECT is_active, EXISTS (SELECT 1 FROM _sys_user_roles ur JOIN _sys_roles r ON r.id = ur.role_id "
                   "WHERE ur.user_id = u.id AND r.is_admin = 1) FROM _sys_users u WHERE u.id = ?1",
                   kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind(1, user_id);
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return AccountStanding{};
  return AccountStanding{true, (*stmt)->column_int64(0) != 0, (*stmt)->column_int64(1) != 0};
}

velk::Expected<bool, CoreError> is_admin(const Connection& db, std::int64_t user_id) {
  auto standing = account_standing(db, user_id);
  if (!standing) return std::unexpected(standing.error());
  return standing->present && standing->admin;
}

velk::Expected<TableRights, CoreError> user_table_rights(const Connection& db, std::int64_t user_id,
                                                         std::string_view table, KeptStatements* kept) {
  auto standing = account_standing(db, user_id, kept);
  if (!standing) return std::unexpected(standing.error());
  if (standing->present && standing->admin) return TableRights{true, true, true, true};
  return granted_table_rights(db, user_id, table, kept);
}

velk::Expected<TableRights, CoreError> granted_table_rights(const Connection& db, std::int64_t user_id,
                                                            std::string_view table, KeptStatements* kept) {
  auto stmt = prepare_kept(
      db,
      "SELECT coalesce(max(p.can_read), 0), coalesce(max(p.can_create), 0), coalesce(max(p.can_update), 0), "
      "coalesce(max(p.can_delete), 0) FROM _sys_permissions p JOIN _sys_user_roles ur ON ur.role_id = p.role_id "
      "WHERE ur.user_id = ?1 AND p.table_ident = ?2",
      kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind(1, user_id).bind(2, table);
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return TableRights{};
  return TableRights{(*stmt)->column_int64(0) != 0, (*stmt)->column_int64(1) != 0, (*stmt)->column_int64(2) != 0,
                     (*stmt)->column_int64(3) != 0};
}

}  // namespace velk::core::access
