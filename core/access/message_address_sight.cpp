// The places a message set-up takes addresses from, read from its stored definition, judged
// against the user's sight of each.
#include "core/access/message_address_sight.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/access/table_rights.hpp"

namespace velk::core::access {
namespace {

// Deeper than this, a related table's sight is not worked out: its addresses count as unseen.
constexpr unsigned deepest_address_check = 3;

struct AddressPlace {
  std::optional<std::string> relationship;  // none: a field of the customers
  std::string field;
};

// The places as stored; one whose record does not read names no field and is skipped, as
// filing skips it.
velk::Expected<std::vector<AddressPlace>, CoreError> address_places(const Connection& db, std::string_view table) {
  auto stmt = db.prepare(
      "SELECT json_extract(a.value, '$.source'), json_extract(a.value, '$.relationship'), "
      "json_extract(a.value, '$.field') FROM _sys_messages m, json_each(m.definition, '$.addresses') a "
      "WHERE m.table_ident = ?1 AND json_valid(m.definition) AND json_type(m.definition, '$.addresses') = 'array' "
      "ORDER BY a.key");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, table);
  std::vector<AddressPlace> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::optional<std::string> source = stmt->column_optional_text(0);
    const std::optional<std::string> field = stmt->column_optional_text(2);
    if (!source || !field) continue;
    if (*source == "field") out.push_back({std::nullopt, *field});
    const std::optional<std::string> relationship = stmt->column_optional_text(1);
    if (*source == "related" && relationship) out.push_back({relationship, *field});
  }
  return out;
}

// The table at the far end of the relationship from the customers; none when it is gone or no
// longer touches them, as then no address is found through it.
velk::Expected<std::optional<std::string>, CoreError> far_table(const Connection& db, std::string_view relationship,
                                                                std::string_view customers) {
  auto far = db.first_text(
      "SELECT CASE WHEN from_table = ?2 THEN to_table WHEN to_table = ?2 THEN from_table END "
      "FROM _sys_relationships WHERE name = ?1",
      relationship, customers);
  if (!far) return std::unexpected(CoreError(far.error()));
  return *far;
}

velk::Expected<bool, CoreError> far_place_unseen(const Connection& db, std::int64_t user_id, const std::string& far,
                                                 const std::string& field, const SightReaders& readers,
                                                 unsigned depth) {
  if (depth >= deepest_address_check) return true;
  auto rights = user_table_rights(db, user_id, far, readers.kept);
  if (!rights) return std::unexpected(rights.error());
  if (!rights->read) return true;
  auto seen = user_sight(db, user_id, far, readers, depth + 1);
  if (!seen) return std::unexpected(seen.error());
  return seen->row_filter.has_value() || seen->hidden.contains(field);
}

velk::Expected<bool, CoreError> any_place_unseen(const Connection& db, std::int64_t user_id, const MessageFollow& setup,
                                                 const Sight& customer_sight, const SightReaders& readers,
                                                 unsigned depth) {
  auto places = address_places(db, setup.table);
  if (!places) return std::unexpected(places.error());
  for (const AddressPlace& place : *places) {
    if (!place.relationship) {
      if (customer_sight.hidden.contains(place.field)) return true;
      continue;
    }
    auto far = far_table(db, *place.relationship, setup.customers);
    if (!far) return std::unexpected(far.error());
    if (!*far) continue;
    auto unseen = far_place_unseen(db, user_id, **far, place.field, readers, depth);
    if (!unseen) return std::unexpected(unseen.error());
    if (*unseen) return true;
  }
  return false;
}

}  // namespace

velk::Expected<void, CoreError> hide_unseen_addresses(const Connection& db, std::int64_t user_id,
                                                      const MessageFollow& setup, const Sight& customer_sight,
                                                      Sight& sight, const SightReaders& readers, unsigned depth) {
  auto unseen = any_place_unseen(db, user_id, setup, customer_sight, readers, depth);
  if (!unseen) return std::unexpected(unseen.error());
  if (!*unseen) return {};
  auto parts = db.prepare(
      "SELECT json_extract(definition, '$.fields.from'), json_extract(definition, '$.fields.to'), "
      "json_extract(definition, '$.fields.cc'), json_extract(definition, '$.fields.message_id') "
      "FROM _sys_messages WHERE table_ident = ?1 AND json_valid(definition)");
  if (!parts) return std::unexpected(CoreError(parts.error()));
  parts->bind(1, setup.table);
  auto row = parts->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return {};
  for (int i = 0; i < 4; ++i) {
    if (auto field = parts->column_optional_text(i); field && !field->empty()) sight.hidden.insert(*field);
  }
  return {};
}

}  // namespace velk::core::access
