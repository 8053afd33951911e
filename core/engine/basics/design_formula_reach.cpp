// Formula reads and renames across tables, each with the scope its formula is written in.
#include "core/engine/basics/design_formula_reach.hpp"

#include "core/engine/basics/formula_scope_reader.hpp"
#include "core/formula/formula_references.hpp"
#include "core/formula/rename_in_formula.hpp"

namespace velk::core::engine {
namespace {

velk::Expected<FormulaScope, CoreError> scope_for(const Connection& db, const TableDef& table, FormulaReach reach) {
  if (reach == FormulaReach::own_table) return FormulaScope{table, {}, false};
  return formula_scope(db, table);
}

}  // namespace

FormulaReads formula_reads_over(const Connection& db) {
  return [&db](const TableDef& scope_table, FormulaReach reach, std::string_view formula, std::string_view table,
               std::string_view field) {
    auto scope = scope_for(db, scope_table, reach);
    // A scope that cannot be read falls back to the table alone, so its own fields still count.
    if (!scope) scope = FormulaScope{scope_table, {}, false};
    return formula_refers_to(formula, *scope, table, field);
  };
}

FormulaRenamerAcross formula_renamer_across_over(const Connection& db) {
  return [&db](const TableDef& scope_table, FormulaReach reach, std::string_view formula, std::string_view table,
               std::string_view field, std::string_view new_name) -> velk::Expected<std::string, CoreError> {
    auto scope = scope_for(db, scope_table, reach);
    if (!scope) return std::unexpected(scope.error());
    auto renamed = rename_in_formula(formula, *scope, table, field, new_name);
    return renamed ? *renamed : std::string(formula);
  };
}

}  // namespace velk::core::engine
