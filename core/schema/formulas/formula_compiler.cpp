// The compiler used where none is wired in.
#include "core/schema/formulas/formula_compiler.hpp"

namespace velk::core::schema {

FormulaCompiler no_formula_compiler() {
  return [](const TableDef&, std::string_view) -> velk::Expected<CompiledFormula, CoreError> {
    return std::unexpected(CoreError::invalid("formulas cannot be worked out here"));
  };
}

FormulaRenamer no_formula_renamer() {
  return [](const TableDef&, std::string_view formula, std::string_view,
            std::string_view) -> velk::Expected<std::string, CoreError> { return std::string(formula); };
}

FormulaReads no_formula_reads() {
  return [](const TableDef&, FormulaReach, std::string_view, std::string_view, std::string_view) { return false; };
}

FormulaRenamerAcross no_formula_renamer_across() {
  return [](const TableDef&, FormulaReach, std::string_view formula, std::string_view, std::string_view,
            std::string_view) -> velk::Expected<std::string, CoreError> { return std::string(formula); };
}

ScopeReader table_alone_scope() {
  return
      [](const TableDef& table) -> velk::Expected<FormulaScope, CoreError> { return FormulaScope{table, {}, false}; };
}

}  // namespace velk::core::schema
