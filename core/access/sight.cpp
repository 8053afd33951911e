// The sight of a caller's roles on one table, folded from their grants in _sys_permissions.
#include "core/access/sight.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/access/field_access_fold.hpp"
#include "core/access/message_follow.hpp"
#include "core/access/table_rights.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::access {

namespace {

// Deeper than this, a summary field is hidden without looking at the tables it reaches.
constexpr unsigned deepest_summary_check = 3;

// Each field a grant holds back is held back as far as the most open grant holds it: a field
// hidden by one and read-only by another stays read-only. A field the first grant leaves open is open.
void fold_field_access(const std::vector<FieldAccess>& grants, Sight& sight) {
  if (grants.empty()) return;
  const FieldAccess& first = grants.front();
  const std::span<const FieldAccess> others = std::span(grants).subspan(1);
  for (const auto& entry : first) {
    const std::string& field = entry.first;
    const std::uint8_t code = most_open_field_access(field_access_code(first, field), others, field);
    if (code == access_hidden) sight.hidden.insert(field);
    if (code == access_read_only) sight.read_only.insert(field);
  }
}

std::string table_name(const Connection& db, std::string_view table) {
  auto display = db.first_text("SELECT display_name FROM _sys_table_meta WHERE table_ident = ?1", table);
  return display && *display ? **display : std::string(table);
}

// A stored filter that no longer works out stops the user's work on the table until an
// administrator mends it; any other failure (the file, say) is passed on as it is.
CoreError broken_filter(const Connection& db, const CoreError& failure, std::string_view role, std::string_view table) {
  const CoreError& heart = innermost_error(failure);
  if (heart.as<errors::Invalid>() == nullptr) return failure;
  const std::string name = table_name(db, table);
  return with_said(
      CoreError::invalid(fmt::format("the record filter for role '{}' on '{}' no longer works out — {}. An "
                                     "administrator can mend it on the People screen.",
                                     role, name, heart.text())),
      add_said_part(said("sight.filterBroken", {{"role", std::string(role)}, {"table", name}}), "why", heart.text(),
                    said_of(failure)));
}

}  // namespace

velk::Expected<Sight, CoreError> user_sight(const Connection& db, std::int64_t user_id, std::string_view table,
                                            const SightReaders& readers, unsigned depth) {
  auto standing = account_standing(db, user_id, readers.kept);
  if (!standing) return std::unexpected(standing.error());
  if (standing->present && standing->admin) return Sight{};
  // Only rows that grant reading take part: a row that grants no read lifts no other role's
  // filter or hidden field.
  std::vector<GrantRow> rows;
  {
    auto stmt = prepare_kept(
        db,
        "SELECT p.row_filter, p.field_access, r.name FROM _sys_permissions p JOIN _sys_user_roles ur ON ur.role_id = "
        "p.role_id JOIN _sys_roles r ON r.id = p.role_id WHERE ur.user_id = ?1 AND p.table_ident = ?2 AND "
        "p.can_read = 1 ORDER BY p.role_id",
        readers.kept);
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    (*stmt)->bind(1, user_id).bind(2, table);
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      rows.push_back(GrantRow{(*stmt)->column_optional_text(0), (*stmt)->column_optional_text(1),
                              (*stmt)->column_optional_text(2).value_or("")});
    }
  }
  if (rows.empty()) return Sight{};
  auto follows = message_follow_of(db, table);
  if (!follows) return std::unexpected(follows.error());

  // The marker is never pasted into SQL. On a message table the narrowing below stands for it;
  // elsewhere (its set-up gone) it keeps its plain meaning: no record.
  std::vector<std::optional<std::string>> filters;
  std::vector<bool> none_through;
  for (const GrantRow& row : rows) {
    std::optional<std::string> filter = row.row_filter;
    bool nothing = false;
    if (filter) {
      SplitFilter split = split_message_filter(*filter);
      if (*follows)
        filter = std::move(split.own);
      else
        nothing = split.follows;
    }
    filters.push_back(std::move(filter));
    none_through.push_back(nothing);
  }
  Sight sight;
  if (std::ranges::all_of(filters, [](const auto& f) { return f.has_value(); })) {
    std::string combined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string sql = "0";
      if (!none_through[i]) {
        auto compiled = readers.to_sql(table, *filters[i]);
        if (!compiled) return std::unexpected(broken_filter(db, compiled.error(), rows[i].role, table));
        sql = std::move(*compiled);
      }
      combined += (combined.empty() ? "(" : " OR (") + sql + ")";
    }
    sight.row_filter = std::move(combined);
  }

  // A rule that cannot be read refuses the sight: skipping it would leave the fields it hides open.
  auto maps = field_access_rows(rows, table);
  if (!maps) return std::unexpected(maps.error());
  fold_field_access(*maps, sight);

  if (*follows) {
    if (auto done = narrow_to_customer_sight(db, user_id, **follows, sight, readers, depth); !done) {
      return std::unexpected(done.error());
    }
  }
  if (auto done = hide_unseen_summaries(db, user_id, table, readers, sight, depth); !done) {
    return std::unexpected(done.error());
  }
  if (auto done = hide_formulas_over_hidden(table, readers, sight); !done) return std::unexpected(done.error());
  return sight;
}

velk::Expected<void, CoreError> hide_unseen_summaries(const Connection& db, std::int64_t user_id,
                                                      std::string_view table, const SightReaders& readers, Sight& sight,
                                                      unsigned depth) {
  if (!readers.summaries) return {};
  auto fields = readers.summaries(table);
  if (!fields) return std::unexpected(fields.error());
  for (const SummaryField& field : *fields) {
    for (const std::string& far : field.over) {
      bool hide = depth > deepest_summary_check;
      if (!hide) {
        auto rights = user_table_rights(db, user_id, far);
        if (!rights) return std::unexpected(rights.error());
        hide = !rights->read;
      }
      if (!hide) {
        auto far_sight = user_sight(db, user_id, far, readers, depth + 1);
        if (!far_sight) return std::unexpected(far_sight.error());
        hide = *far_sight != Sight{};
      }
      if (hide) {
        sight.hidden.insert(field.ident);
        break;
      }
    }
  }
  return {};
}

velk::Expected<void, CoreError> hide_formulas_over_hidden(std::string_view table, const SightReaders& readers,
                                                          Sight& sight) {
  // Nothing hidden, nothing to tell: the formulas are not read at all.
  if (sight.hidden.empty() || !readers.formula_reads) return {};
  auto fields = readers.formula_reads(table);
  if (!fields) return std::unexpected(fields.error());
  const auto reads_hidden = [&](const WorkedOutReads& f) {
    return f.unread || std::ranges::any_of(f.reads, [&](const std::string& r) { return sight.hidden.contains(r); });
  };
  for (bool added = true; added;) {
    added = false;
    for (const WorkedOutReads& field : *fields) {
      if (sight.hidden.contains(field.ident) || !reads_hidden(field)) continue;
      sight.hidden.insert(field.ident);
      added = true;
    }
  }
  return {};
}

}  // namespace velk::core::access
