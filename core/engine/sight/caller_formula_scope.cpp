// The scope of a caller's formula, cut down to what the caller's role sees.
#include "core/engine/sight/caller_formula_scope.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/engine/sight/find_sources.hpp"
#include "core/engine/basics/formula_scope_reader.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/command_failure.hpp"

namespace velk::core::engine {
namespace {

// A join field the caller sees: one of the table as the caller sees it, or the record's own id,
// which no role hides from anyone who may read the table.
bool join_field_seen(const TableDef& seen, const Identifier& field) {
  return field == "_id" || field_by_ident(seen, field) != nullptr;
}

}  // namespace

velk::Expected<FormulaScope, CommandError> caller_formula_scope(Engine& engine, const Caller& caller,
                                                                const TableDef& visible) {
  auto scope = formula_scope(engine.database.connection, visible);
  if (!scope) return failed(scope.error());
  if (caller.full_rights) return std::move(*scope);
  std::vector<Reach> kept;
  for (Reach& reach : scope->reachable) {
    auto readable = can_read_table(engine, caller.user_id, false, reach.far.ident);
    if (!readable || !*readable) continue;
    auto sight = table_rights_for(engine, caller.user_id, false, reach.far.ident);
    if (!sight || sight->row_filter) continue;
    TableDef far = remove_hidden_fields(std::move(reach.far), *sight);
    const bool joins_seen = std::all_of(reach.near.begin(), reach.near.end(),
                                        [&](const Identifier& f) { return join_field_seen(visible, f); }) &&
                            std::all_of(reach.far_fields.begin(), reach.far_fields.end(),
                                        [&](const Identifier& f) { return join_field_seen(far, f); });
    if (!joins_seen) continue;
    reach.far = std::move(far);
    kept.push_back(std::move(reach));
  }
  scope->reachable = std::move(kept);
  return std::move(*scope);
}

}  // namespace velk::core::engine
