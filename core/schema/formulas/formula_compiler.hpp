// FormulaCompiler: how schema changes turn a formula into SQL, handed in by whoever owns the compiler.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/schema/formulas/compiled_formula.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

// Compiles `formula` as a formula of `scope` (the fields it may name).
using FormulaCompiler =
    std::function<velk::Expected<CompiledFormula, CoreError>(const TableDef& scope, std::string_view formula)>;

// Refuses every formula; used where no compiler is wired in, so worked-out parts read as null.
FormulaCompiler no_formula_compiler();

// Rewrites a formula of `scope` so that it names the field of ident `field` (of `scope`'s table)
// as `new_name`; a formula that does not name it comes back unchanged.
using FormulaRenamer = std::function<velk::Expected<std::string, CoreError>(
    const TableDef& scope, std::string_view formula, std::string_view field, std::string_view new_name)>;

// Leaves every formula as it is, for where no formula language is wired in.
FormulaRenamer no_formula_renamer();

// How far a formula of a table sees: only its own fields, or across its relationships too.
enum class FormulaReach { own_table, related };

// Whether a formula of `scope`'s table reads the field `field` of the table `table` (its own or,
// with related reach, one across a relationship). A formula that does not tokenize reads nothing.
using FormulaReads = std::function<bool(const TableDef& scope, FormulaReach reach, std::string_view formula,
                                        std::string_view table, std::string_view field)>;

// Rewrites a formula of `scope`'s table so that every reference to the field `field` of `table`
// names it as `new_name`; a formula that does not name it comes back unchanged.
using FormulaRenamerAcross = std::function<velk::Expected<std::string, CoreError>(
    const TableDef& scope, FormulaReach reach, std::string_view formula, std::string_view table, std::string_view field,
    std::string_view new_name)>;

// Reads nothing, renames nothing: where no formula language is wired in.
FormulaReads no_formula_reads();
FormulaRenamerAcross no_formula_renamer_across();

// The scope a formula of a table is compiled in: the table and what its relationships reach.
using ScopeReader = std::function<velk::Expected<FormulaScope, CoreError>(const TableDef& table)>;

// The table alone, with nothing to reach; for where no file is wired in.
ScopeReader table_alone_scope();

}  // namespace velk::core::schema
