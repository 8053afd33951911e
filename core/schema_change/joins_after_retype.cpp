// Checking the relationships that match on a retyped field against its new type.
#include "core/schema_change/joins_after_retype.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/relate/relationship_check.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema_change/formula_change.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {
namespace {

// A side's table as it stands, or as the change leaves it when it is the changed table.
velk::Expected<TableDef, CoreError> side_table(const Connection& db, const TableDef& table, const Side& side) {
  if (side.table == table.ident) return table;
  return load_table_def(db, side.table);
}

TableDef retyped(TableDef def, std::string_view field, const FieldType& to) {
  for (FieldDef& f : def.fields) {
    if (f.ident == field) f.field_type = to;
  }
  return def;
}

std::string key_name(const TableDef& def, const std::string& ident) {
  if (ident == "_id") return std::string(record_number_name);
  const FieldDef* f = field_by_ident(def, ident);
  return f != nullptr ? f->display_name : ident;
}

}  // namespace

velk::Expected<std::optional<BrokenJoin>, CoreError> join_broken_by_retype(const Connection& db, const TableDef& table,
                                                                           std::string_view field,
                                                                           const FieldType& to) {
  auto names = relationships_using_field(db, table.ident, field);
  if (!names) return std::unexpected(names.error());
  const TableDef changed = retyped(table, field, to);
  for (const std::string& name : *names) {
    auto rel = find_relationship(db, name);
    if (!rel) continue;
    auto from = side_table(db, table, rel->from);
    auto to_def = side_table(db, table, rel->to);
    if (!from || !to_def) continue;
    Relationship before = *rel;
    if (!check_relationship(before, *from, *to_def)) continue;
    const TableDef from_after = rel->from.table == table.ident ? changed : *from;
    const TableDef to_after = rel->to.table == table.ident ? changed : *to_def;
    Relationship after = *rel;
    if (check_relationship(after, from_after, to_after)) continue;
    // The pair the field stands in, named from the other side.
    const bool on_from = rel->from.table == table.ident &&
                         std::find(rel->from.fields.begin(), rel->from.fields.end(), field) != rel->from.fields.end();
    const Side& near = on_from ? rel->from : rel->to;
    const Side& far = on_from ? rel->to : rel->from;
    const TableDef& far_def = on_from ? *to_def : *from;
    const auto at = std::find(near.fields.begin(), near.fields.end(), field) - near.fields.begin();
    const std::string other =
        static_cast<std::size_t>(at) < far.fields.size() ? key_name(far_def, far.fields[at]) : std::string();
    const std::string& shown = key_name(table, std::string(field));
    const std::string holds = type_plural(to);
    return BrokenJoin{
        fmt::format("'{0}' is matched with '{1}' in '{2}' by the relationship '{3}', and once it holds {4} their "
                    "values could never be equal: the relationship would find no records. Change or remove the "
                    "relationship first.",
                    shown, other, far_def.display_name, rel->name, holds),
        add_said_part(said("change.breaksJoin",
                           {{"field", shown}, {"other", other}, {"table", far_def.display_name}, {"name", rel->name}}),
                      "holds", holds, holds_said(to))};
  }
  return std::optional<BrokenJoin>{};
}

}  // namespace velk::core::schema_change
