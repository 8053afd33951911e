// Building the join plans of a find's relationship criteria and adding the caller's row filter.
#include "core/find/join_plan.hpp"

#include <fmt/format.h>

#include <set>
#include <utility>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/visible_fields.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::find {
velk::Expected<FindSql, CoreError> found_rows_sql(const Connection& db, const TableDef& table, const Find& find,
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
    if (far_sight == through.end()) return std::unexpected(no_such_relationship_error(name));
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
      if (!near_type || !far_type) return std::unexpected(no_such_relationship_error(name));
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

velk::Expected<FindSql, CoreError> records_sql(const Connection& db, const TableDef& table, const Find& find,
                                               const Sight& sight, const RelatedSights& through) {
  auto found = found_rows_sql(db, table, find, through);
  if (!found) return std::unexpected(std::move(found.error()));
  return and_where(std::move(*found), sight.row_filter);
}

}  // namespace velk::core::find
