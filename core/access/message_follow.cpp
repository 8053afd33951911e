// Message tables' grants following their customer tables, and the sight narrowed to match.
#include "core/access/message_follow.hpp"

#include <utility>

#include "core/access/message_address_sight.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::access {
namespace {

velk::Expected<bool, CoreError> user_table_exists(const Connection& db, std::string_view name) {
  if (name.starts_with("_sys_") || name.starts_with("sqlite_")) return false;
  return meta_table_exists(db, name);
}

// Stored definitions that read as objects naming a join; the mail area reads them whole, here
// only what the rights need is taken.
constexpr std::string_view follow_columns =
    "SELECT table_ident, customers, json_extract(definition, '$.relationship') FROM _sys_messages "
    "WHERE json_valid(definition) AND json_type(definition) = 'object' "
    "AND json_type(definition, '$.relationship') = 'text' AND json_type(definition, '$.table') = 'text' "
    "AND json_type(definition, '$.customers') = 'text'";

velk::Expected<std::vector<MessageFollow>, CoreError> read_follows(const Connection& db,
                                                                   std::optional<std::string_view> table) {
  std::vector<MessageFollow> out;
  auto present = meta_table_exists(db, "_sys_messages");
  if (!present) return std::unexpected(present.error());
  if (!*present) return out;
  std::string sql(follow_columns);
  sql += table ? " AND table_ident = ?1" : " ORDER BY created_at, table_ident";
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (table) stmt->bind(1, *table);
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    out.push_back({stmt->column_text(0), stmt->column_text(1), stmt->column_text(2)});
  }
  return out;
}

struct GrantRowFlags {
  bool read = false, create = false, update = false, del = false;
  std::optional<std::string> filter;
};

velk::Expected<std::optional<GrantRowFlags>, CoreError> grant_row(const Connection& db, std::int64_t role,
                                                                  std::string_view table) {
  auto stmt = db.prepare(
      "SELECT can_read, can_create, can_update, can_delete, row_filter FROM _sys_permissions "
      "WHERE role_id = ?1 AND table_ident = ?2");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, role).bind(2, table);
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::optional<GrantRowFlags>();
  return GrantRowFlags{stmt->column_int64(0) != 0, stmt->column_int64(1) != 0, stmt->column_int64(2) != 0,
                       stmt->column_int64(3) != 0, stmt->column_optional_text(4)};
}

// The join's fields on the message side and on the customer side, pair by pair; none when the
// relationship is gone or no longer joins the two tables.
velk::Expected<std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>>, CoreError> join_fields(
    const Connection& db, const MessageFollow& setup) {
  using Pair = std::pair<std::vector<std::string>, std::vector<std::string>>;
  auto stmt = db.prepare(
      "SELECT r.from_table, r.to_table, f.from_field, f.to_field FROM _sys_relationships r "
      "JOIN _sys_relationship_fields f ON f.relationship = r.id WHERE r.name = ?1 ORDER BY f.position");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, setup.relationship);
  Pair pair;
  std::optional<bool> customers_from;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::string from = stmt->column_text(0), to = stmt->column_text(1);
    if (!customers_from) {
      if (from == setup.customers && to == setup.table) {
        customers_from = true;
      } else if (to == setup.customers && from == setup.table) {
        customers_from = false;
      } else {
        return std::optional<Pair>();
      }
    }
    pair.first.push_back(stmt->column_text(*customers_from ? 2 : 3));
    pair.second.push_back(stmt->column_text(*customers_from ? 3 : 2));
  }
  if (!customers_from) return std::optional<Pair>();
  return std::optional<Pair>(std::move(pair));
}

std::string quoted_list(const std::vector<std::string>& idents) {
  std::string out;
  for (const std::string& ident : idents) out += (out.empty() ? "" : ", ") + quote_ident(ident);
  return out;
}

}  // namespace

velk::Expected<bool, CoreError> meta_table_exists(const Connection& db, std::string_view name) {
  auto count = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1", name);
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) >= 1;
}

std::string join_message_filter(const std::optional<std::string>& own) {
  const std::string_view trimmed = own ? trim_white_space(*own) : std::string_view();
  if (trimmed.empty()) return std::string(message_follow_marker);
  return std::string(message_follow_marker) + " and (" + std::string(trimmed) + ")";
}

SplitFilter split_message_filter(std::string_view filter) {
  const std::string_view trimmed = trim_white_space(filter);
  const auto plain = [&] {
    return SplitFilter{false, trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed)};
  };
  if (trimmed == message_follow_marker) return SplitFilter{true, std::nullopt};
  if (trimmed.size() <= message_follow_marker.size() || !trimmed.starts_with(message_follow_marker)) return plain();
  std::string_view rest = trim_white_space(trimmed.substr(message_follow_marker.size()));
  if (!rest.starts_with("and")) return plain();
  rest = trim_white_space(rest.substr(3));
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return plain();
  const std::string_view inner = trim_white_space(rest.substr(1, rest.size() - 2));
  return SplitFilter{true, inner.empty() ? std::nullopt : std::optional<std::string>(inner)};
}

velk::Expected<std::optional<MessageFollow>, CoreError> message_follow_of(const Connection& db,
                                                                          std::string_view table) {
  auto found = read_follows(db, table);
  if (!found) return std::unexpected(found.error());
  if (found->empty()) return std::optional<MessageFollow>();
  auto customers = user_table_exists(db, found->front().customers);
  if (!customers) return std::unexpected(customers.error());
  if (!*customers) return std::optional<MessageFollow>();
  return std::optional<MessageFollow>(std::move(found->front()));
}

velk::Expected<std::vector<MessageFollow>, CoreError> live_message_follows(const Connection& db) {
  auto all = read_follows(db, std::nullopt);
  if (!all) return std::unexpected(all.error());
  std::vector<MessageFollow> live;
  for (MessageFollow& setup : *all) {
    auto table = user_table_exists(db, setup.table);
    if (!table) return std::unexpected(table.error());
    auto customers = user_table_exists(db, setup.customers);
    if (!customers) return std::unexpected(customers.error());
    if (*table && *customers) live.push_back(std::move(setup));
  }
  return live;
}

velk::Expected<void, CoreError> copy_customer_permissions(const Connection& db, std::string_view customers,
                                                          std::string_view table) {
  if (auto done = db.run("DELETE FROM _sys_permissions WHERE table_ident = ?1", table); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  auto done = db.run(
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create, can_update, can_delete, "
      "row_filter, field_access) SELECT role_id, ?1, can_read, can_update, can_update, can_update, "
      "CASE WHEN can_read = 0 OR row_filter IS NOT NULL THEN ?3 END, NULL FROM _sys_permissions "
      "WHERE table_ident = ?2",
      table, customers, message_follow_marker);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<void, CoreError> align_message_permissions(const Connection& db) {
  auto setups = live_message_follows(db);
  if (!setups) return std::unexpected(setups.error());
  for (const MessageFollow& setup : *setups) {
    auto roles_stmt = db.prepare("SELECT role_id FROM _sys_permissions WHERE table_ident = ?1");
    if (!roles_stmt) return std::unexpected(CoreError(roles_stmt.error()));
    roles_stmt->bind(1, setup.table);
    std::vector<std::int64_t> roles;
    while (true) {
      auto row = roles_stmt->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      roles.push_back(roles_stmt->column_int64(0));
    }
    for (std::int64_t role : roles) {
      auto message = grant_row(db, role, setup.table);
      if (!message) return std::unexpected(message.error());
      if (!*message) continue;
      auto customer = grant_row(db, role, setup.customers);
      if (!customer) return std::unexpected(customer.error());
      const bool customer_read = *customer && (*customer)->read;
      const bool customer_update = *customer && (*customer)->update;
      const bool customer_filtered = *customer && (*customer)->filter.has_value();
      const GrantRowFlags& old = **message;
      std::optional<std::string> own;
      if (old.filter) own = split_message_filter(*old.filter).own;
      const std::optional<std::string> filter =
          customer_read && !customer_filtered ? own : std::optional<std::string>(join_message_filter(own));
      const bool read = old.read && customer_read, create = old.create && customer_update,
                 update = old.update && customer_update, del = old.del && customer_update;
      if (read == old.read && create == old.create && update == old.update && del == old.del && filter == old.filter) {
        continue;
      }
      auto done = db.run(
          "UPDATE _sys_permissions SET can_read = ?3, can_create = ?4, can_update = ?5, can_delete = ?6, "
          "row_filter = ?7 WHERE role_id = ?1 AND table_ident = ?2",
          role, setup.table, read ? 1 : 0, create ? 1 : 0, update ? 1 : 0, del ? 1 : 0, filter);
      if (!done) return std::unexpected(CoreError(done.error()));
    }
  }
  return {};
}

velk::Expected<void, CoreError> narrow_to_customer_sight(const Connection& db, std::int64_t user_id,
                                                         const MessageFollow& setup, Sight& sight,
                                                         const SightReaders& readers, unsigned depth) {
  auto nested = message_follow_of(db, setup.customers);
  if (!nested) return std::unexpected(nested.error());
  std::string inner = "0";
  if (!*nested) {
    auto customer_sight = user_sight(db, user_id, setup.customers, readers, depth);
    if (!customer_sight) return std::unexpected(customer_sight.error());
    if (auto held = hide_unseen_addresses(db, user_id, setup, *customer_sight, sight, readers, depth); !held) {
      return std::unexpected(held.error());
    }
    if (!customer_sight->row_filter) return {};
    inner = *customer_sight->row_filter;
  }
  std::string condition = "0";
  if (auto fields = join_fields(db, setup); fields && *fields) {
    const auto& [customer_side, message_side] = **fields;
    condition = "(" + quoted_list(message_side) + ") IN (SELECT " + quoted_list(customer_side) + " FROM " +
                quote_ident(setup.customers) + " WHERE (" + inner + "))";
  }
  sight.row_filter = sight.row_filter ? "(" + *sight.row_filter + ") AND " + condition : condition;
  return {};
}

}  // namespace velk::core::access
