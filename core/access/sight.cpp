// The sight of a caller's roles on one table, folded from their grants in _sys_permissions.
#include "core/access/sight.hpp"

#include <vector>

#include "core/access/field_access_fold.hpp"
#include "core/access/message_follow.hpp"
#include "core/access/table_rights.hpp"

namespace velk::core {

namespace {

struct Grant {
  std::optional<std::string> filter;
  std::set<std::string> hidden, read_only;
};

Sight fold_grants(const std::vector<Grant>& grants) {
  Sight sight;
  if (grants.empty()) return sight;
  // What every grant holds back is held back; a field hidden by one and read-only by another stays read-only.
  sight.hidden = grants[0].hidden;
  std::set<std::string> limited = grants[0].hidden;
  limited.insert(grants[0].read_only.begin(), grants[0].read_only.end());
  bool all_filtered = grants[0].filter.has_value();
  std::vector<std::string> filters;
  if (grants[0].filter) filters.push_back(*grants[0].filter);
  for (std::size_t i = 1; i < grants.size(); ++i) {
    std::set<std::string> hidden, lim;
    for (const std::string& f : sight.hidden) {
      if (grants[i].hidden.contains(f)) hidden.insert(f);
    }
    for (const std::string& f : limited) {
      if (grants[i].hidden.contains(f) || grants[i].read_only.contains(f)) lim.insert(f);
    }
    sight.hidden = std::move(hidden);
    limited = std::move(lim);
    all_filtered = all_filtered && grants[i].filter.has_value();
    if (grants[i].filter) filters.push_back(*grants[i].filter);
  }
  for (const std::string& f : limited) {
    if (!sight.hidden.contains(f)) sight.read_only.insert(f);
  }
  if (all_filtered) {
    std::string combined;
    for (const std::string& f : filters) combined += (combined.empty() ? "(" : " OR (") + f + ")";
    sight.row_filter = combined;
  }
  return sight;
}

}  // namespace

std::expected<Sight, CoreError> user_sight(const Connection& db, std::int64_t user_id, std::string_view table,
                                           const FilterToSql& to_sql) {
  auto admin = is_admin(db, user_id);
  if (!admin) return std::unexpected(admin.error());
  if (*admin) return Sight{};
  auto follows = message_follow_of(db, table);
  if (!follows) return std::unexpected(follows.error());
  auto stmt = db.prepare(
      "SELECT p.row_filter, p.field_access, r.name FROM _sys_permissions p JOIN _sys_user_roles ur ON ur.role_id = "
      "p.role_id JOIN _sys_roles r ON r.id = p.role_id WHERE ur.user_id = ?1 AND p.table_ident = ?2 AND "
      "p.can_read = 1 ORDER BY p.role_id");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, user_id).bind(2, table);
  std::vector<GrantRow> rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.push_back(GrantRow{stmt->column_optional_text(0), stmt->column_optional_text(1),
                            stmt->column_optional_text(2).value_or("")});
  }
  // A rule that cannot be read refuses the sight: skipping it would leave the fields it hides open.
  auto maps = field_access_rows(rows, table);
  if (!maps) return std::unexpected(maps.error());
  std::vector<Grant> grants;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Grant g;
    g.filter = rows[i].row_filter;
    // The marker is never pasted into SQL. On a message table the narrowing below stands for it;
    // elsewhere (its set-up gone) it keeps its plain meaning: no record.
    if (g.filter) {
      SplitFilter split = split_message_filter(*g.filter);
      if (!*follows && split.follows) {
        g.filter = "0";
      } else {
        if (*follows) g.filter = std::move(split.own);
        if (g.filter) g.filter = to_sql(table, *g.filter).value_or("0");
      }
    }
    for (const auto& [field, how] : (*maps)[i]) {
      (how == FieldAccessKind::hidden ? g.hidden : g.read_only).insert(field);
    }
    grants.push_back(std::move(g));
  }
  Sight sight = fold_grants(grants);
  if (*follows) {
    if (auto done = narrow_to_customer_sight(db, user_id, **follows, sight, to_sql); !done) return std::unexpected(done.error());
  }
  return sight;
}

}  // namespace velk::core
