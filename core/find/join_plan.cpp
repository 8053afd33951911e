// Building the join plans of a find's relationship criteria and adding the caller's row filter.
#include "core/find/join_plan.hpp"

#include <fmt/format.h>

#include <set>
#include <utility>

#include "core/db/quote.hpp"
#include "core/engine/gates.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/schema/refusals.hpp"
#include "core/schema/table_lookup.hpp"
#include "core/value/said_build.hpp"

namespace velk::core {
namespace {

CoreError no_such_join(std::string_view name) {
  return refusal(fmt::format("there is no relationship called '{}'", name),
                 said("join.noSuch", {{"name", std::string(name)}}));
}

// The type of a side's i-th key: "_id" is an integer; none past the last field or for a missing field.
std::optional<FieldType> join_key_type(const Side& side, const TableDef& def, std::size_t i) {
  if (i >= side.fields.size()) return std::nullopt;
  if (side.fields[i] == "_id") return FieldType{field_type::Integer{}};
  const FieldDef* field = field_by_ident(def, side.fields[i]);
  if (field == nullptr) return std::nullopt;
  return field->field_type;
}

}  // namespace

std::expected<Relationship, CoreError> find_relationship(const Connection& db, std::string_view name) {
  auto head = db.prepare("SELECT id, from_table, to_table FROM _sys_relationships WHERE name = ?1");
  if (!head) return std::unexpected(CoreError(head.error()));
  head->bind(1, name);
  auto row = head->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::unexpected(no_such_join(name));
  Relationship out{std::string(name), {head->column_text(1), {}}, {head->column_text(2), {}}};
  std::int64_t id = head->column_int64(0);
  auto pairs = db.prepare(
      "SELECT from_field, to_field FROM _sys_relationship_fields WHERE relationship = ?1 ORDER BY position");
  if (!pairs) return std::unexpected(CoreError(pairs.error()));
  pairs->bind(1, id);
  while (true) {
    auto next = pairs->step();
    if (!next) return std::unexpected(CoreError(next.error()));
    if (!*next) break;
    out.from.fields.push_back(pairs->column_text(0));
    out.to.fields.push_back(pairs->column_text(1));
  }
  return out;
}

std::expected<FindSql, CoreError> found_rows_sql(const Connection& db, const TableDef& table, const Find& find,
                                                 const RelatedSights& through) {
  std::set<std::string> names;  // byte order, each once
  for (const FindRequest& request : find.requests) {
    for (const Criterion& criterion : request.criteria) {
      if (criterion.via) names.insert(*criterion.via);
    }
  }
  JoinPlans joins;
  for (const std::string& name : names) {
    auto far_sight = through.find(name);
    if (far_sight == through.end()) return std::unexpected(no_such_join(name));
    auto rel = find_relationship(db, name);
    if (!rel) return std::unexpected(std::move(rel.error()));
    const Side* near = nullptr;
    const Side* far = nullptr;
    if (rel->from.table == table.ident) {
      near = &rel->from;
      far = &rel->to;
    } else if (rel->to.table == table.ident) {
      near = &rel->to;
      far = &rel->from;
    } else {
      return std::unexpected(refusal(fmt::format("'{}' does not join anything to '{}'", name, table.display_name),
                                     said("join.notFrom", {{"name", name}, {"table", table.display_name}})));
    }
    auto near_def = load_table_def(db, near->table);
    if (!near_def) return std::unexpected(std::move(near_def.error()));
    auto far_def = load_table_def(db, far->table);
    if (!far_def) return std::unexpected(std::move(far_def.error()));
    JoinPlan plan;
    for (std::size_t i = 0; i < near->fields.size(); ++i) {
      auto near_type = join_key_type(*near, *near_def, i);
      auto far_type = join_key_type(*far, *far_def, i);
      if (!near_type || !far_type) return std::unexpected(no_such_join(name));
      ScaledPair pair = common_scale(quote_ident(near->fields[i]), *near_type, quote_ident(far->fields[i]), *far_type);
      plan.local_columns.push_back(std::move(pair.left));
      plan.related_columns.push_back(std::move(pair.right));
    }
    auto source = read_source_name(db, far->table);
    if (!source) return std::unexpected(std::move(source.error()));
    plan.related_source = std::move(*source);
    plan.related_table = remove_hidden_fields(std::move(*far_def), far_sight->second);
    plan.related_filter = far_sight->second.row_filter;
    joins.emplace(name, std::move(plan));
  }
  return find_to_sql(find, table, joins);
}

FindSql and_where(FindSql source, const std::optional<std::string>& filter) {
  if (!filter) return source;
  if (source.condition) {
    source.condition = fmt::format("({}) AND ({})", *source.condition, *filter);
  } else {
    source.condition = fmt::format("({})", *filter);
  }
  return source;
}

std::expected<FindSql, CoreError> records_sql(const Connection& db, const TableDef& table, const Find& find,
                                              const Sight& sight, const RelatedSights& through) {
  auto found = found_rows_sql(db, table, find, through);
  if (!found) return std::unexpected(std::move(found.error()));
  return and_where(std::move(*found), sight.row_filter);
}

}  // namespace velk::core
