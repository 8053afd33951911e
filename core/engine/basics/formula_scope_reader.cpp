// Reading the relationships of _sys_relationships and _sys_relationship_fields into a formula scope.
#include "core/engine/basics/formula_scope_reader.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/formula/rename_in_formula.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/formula/compile_formula.hpp"

namespace velk::core::engine {
namespace {

struct StoredRelationship {
  std::int64_t id = 0;
  std::string name;
  std::string from_table;
  std::string to_table;
  std::vector<Identifier> from_fields;
  std::vector<Identifier> to_fields;
};

velk::Expected<std::vector<StoredRelationship>, CoreError> relationships_naming(const Connection& db,
                                                                                std::string_view table) {
  auto list = db.prepare(
      "SELECT id, name, from_table, to_table FROM _sys_relationships "
      "WHERE from_table = ?1 OR to_table = ?1 ORDER BY id");
  if (!list) return std::unexpected(CoreError(list.error()));
  list->bind(1, table);
  std::vector<StoredRelationship> out;
  while (true) {
    auto row = list->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    out.push_back({list->column_int64(0), list->column_text(1), list->column_text(2), list->column_text(3), {}, {}});
  }
  auto pairs =
      db.prepare("SELECT from_field, to_field FROM _sys_relationship_fields WHERE relationship = ?1 ORDER BY position");
  if (!pairs) return std::unexpected(CoreError(pairs.error()));
  for (StoredRelationship& r : out) {
    pairs->reset();
    pairs->bind(1, r.id);
    while (true) {
      auto row = pairs->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      r.from_fields.push_back(pairs->column_text(0));
      r.to_fields.push_back(pairs->column_text(1));
    }
  }
  return out;
}

}  // namespace

velk::Expected<FormulaScope, CoreError> formula_scope(const Connection& db, const TableDef& table) {
  auto relationships = relationships_naming(db, table.ident);
  if (!relationships) return std::unexpected(std::move(relationships.error()));
  FormulaScope scope{table, {}, false};
  for (StoredRelationship& r : *relationships) {
    const bool from_here = r.from_table == table.ident;
    auto far = load_table_def(db, from_here ? r.to_table : r.from_table);
    if (!far) continue;
    Reach reach{std::move(r.name), std::move(*far), {}, {}};
    reach.near = from_here ? std::move(r.from_fields) : std::move(r.to_fields);
    reach.far_fields = from_here ? std::move(r.to_fields) : std::move(r.from_fields);
    scope.reachable.push_back(std::move(reach));
  }
  return scope;
}

std::function<velk::Expected<CompiledFormula, CoreError>(const TableDef&, std::string_view)> formula_compiler_over(
    const Connection& db) {
  return [&db](const TableDef& table, std::string_view formula) -> velk::Expected<CompiledFormula, CoreError> {
    auto scope = formula_scope(db, table);
    if (!scope) return std::unexpected(std::move(scope.error()));
    return compile_formula(*scope, formula);
  };
}

FormulaRenamer formula_renamer_over(const Connection& db) {
  return [&db](const TableDef& table, std::string_view formula, std::string_view field,
               std::string_view new_name) -> velk::Expected<std::string, CoreError> {
    auto scope = formula_scope(db, table);
    if (!scope) return std::unexpected(scope.error());
    auto renamed = rename_in_formula(formula, *scope, table.ident, field, new_name);
    return renamed ? *renamed : std::string(formula);
  };
}

}  // namespace velk::core::engine
