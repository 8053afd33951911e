// Reading relationships from _sys_relationships and their key pairs from _sys_relationship_fields:
// one by name, and the whole listing.
#include "core/relate/stored_relationships.hpp"
#include "core/relate/relationship_listing.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::relate {
namespace {

constexpr std::string_view record_id = "_id";

// Steps through the relationship rows of a statement giving id, name, from table, to table,
// from field and to field, ordered so that the pairs of one relationship come together and in
// position order.
velk::Expected<std::vector<Relationship>, CoreError> gather(Statement& stmt) {
  std::vector<Relationship> out;
  std::int64_t current = 0;
  while (true) {
    auto row = stmt.step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::int64_t id = stmt.column_int64(0);
    if (out.empty() || id != current) {
      current = id;
      out.push_back(Relationship{stmt.column_text(1), Side{stmt.column_text(2), {}}, Side{stmt.column_text(3), {}}});
    }
    out.back().from.fields.push_back(stmt.column_text(4));
    out.back().to.fields.push_back(stmt.column_text(5));
  }
  return out;
}

bool side_fields_exist(const Side& side, const TableDef& def) {
  return std::ranges::all_of(side.fields, [&](const std::string& field) {
    return field == record_id || field_by_ident(def, field) != nullptr;
  });
}

std::vector<std::string> side_field_names(const Side& side, const TableDef& def) {
  std::vector<std::string> out;
  for (const std::string& field : side.fields) {
    const FieldDef* found = field == record_id ? nullptr : field_by_ident(def, field);
    out.push_back(found != nullptr ? found->display_name : std::string(record_number_name));
  }
  return out;
}

// The listing of a relationship, or none when one of its tables or key fields has gone.
std::optional<Related> listing_of(const Connection& db, Relationship rel) {
  auto from = load_table_def(db, rel.from.table);
  if (!from) return std::nullopt;
  auto to = load_table_def(db, rel.to.table);
  if (!to) return std::nullopt;
  if (!side_fields_exist(rel.from, *from) || !side_fields_exist(rel.to, *to)) return std::nullopt;
  Related out;
  out.from_table_name = from->display_name;
  out.to_table_name = to->display_name;
  out.from_field_names = side_field_names(rel.from, *from);
  out.to_field_names = side_field_names(rel.to, *to);
  out.to_many = fields_pick_one_record(*to, rel.to.fields) ? Several::one : Several::several;
  out.from_many = fields_pick_one_record(*from, rel.from.fields) ? Several::one : Several::several;
  out.relationship = std::move(rel);
  return out;
}

constexpr std::string_view pairs_select =
    "SELECT r.id, r.name, r.from_table, r.to_table, f.from_field, f.to_field "
    "FROM _sys_relationships r JOIN _sys_relationship_fields f ON f.relationship = r.id ";

}  // namespace

velk::Expected<std::vector<Related>, CoreError> read_relationships(const Connection& db) {
  // The id after the name keeps two names that differ only in case from interleaving their pairs.
  auto stmt = db.prepare(fmt::format("{}ORDER BY r.name COLLATE NOCASE, r.id, f.position", pairs_select));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  auto stored = gather(*stmt);
  if (!stored) return std::unexpected(std::move(stored.error()));
  std::vector<Related> out;
  for (Relationship& rel : *stored) {
    if (auto listed = listing_of(db, std::move(rel))) out.push_back(std::move(*listed));
  }
  return out;
}

velk::Expected<Relationship, CoreError> find_relationship(const Connection& db, std::string_view name) {
  auto stmt = db.prepare(fmt::format("{}WHERE r.name = ?1 ORDER BY f.position", pairs_select));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, name);
  auto stored = gather(*stmt);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (stored->empty()) return std::unexpected(no_such_relationship_error(name));
  auto listed = listing_of(db, std::move(stored->front()));
  if (!listed) return std::unexpected(no_such_relationship_error(name));
  return std::move(listed->relationship);
}

CoreError no_such_relationship_error(std::string_view name) {
  return refusal(fmt::format("there is no relationship called '{}'", name),
                 said("join.noSuch", {{"name", std::string(name)}}));
}

std::optional<FieldType> join_key_type(const Side& side, const TableDef& def, std::size_t i) {
  if (i >= side.fields.size()) return std::nullopt;
  if (side.fields[i] == record_id) return FieldType{field_type::Integer{}};
  const FieldDef* field = field_by_ident(def, side.fields[i]);
  if (field == nullptr) return std::nullopt;
  return field->field_type;
}

CoreError missing_key_field_error(const std::vector<std::string>& fields, std::size_t i) {
  const std::string field = i < fields.size() ? fields[i] : std::string();
  return with_said(CoreError::invalid(fmt::format("no field '{}'", field)),
                   said("join.noKeyField", {{"field", field}}));
}

bool fields_unique_by_definition(const TableDef& def, const std::vector<std::string>& fields) {
  auto given = [&](const std::string& ident) { return std::ranges::find(fields, ident) != fields.end(); };
  for (const std::string& ident : fields) {
    const FieldDef* field = field_by_ident(def, ident);
    if (field != nullptr && field->unique) return true;
  }
  // An empty group would be "contained" in anything; it picks nothing out.
  return std::ranges::any_of(def.unique_together, [&](const std::vector<Identifier>& group) {
    return !group.empty() && std::ranges::all_of(group, given);
  });
}

bool fields_pick_one_record(const TableDef& def, const std::vector<std::string>& fields) {
  return std::ranges::find(fields, record_id) != fields.end() || fields_unique_by_definition(def, fields);
}

}  // namespace velk::core::relate
