// The SQL tests of a field's rules and the named CHECK constraints that carry them.
#pragma once

#include <string>
#include <vector>

#include "core/expected.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/schema/formulas/formula_compiler.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// The rule's yes-or-no test on the field's column, or the refusal of a rule that cannot be one.
velk::Expected<std::string, CoreError> rule_test_sql(const Rule& rule, const FieldDef& field, const TableDef& scope,
                                                     const FormulaCompiler& compile);

// The constraints of the field's rules that the file enforces, named by each rule's place.
velk::Expected<std::vector<std::string>, CoreError> rule_constraints_sql(std::string_view table_ident,
                                                                         const FieldDef& field, const TableDef& scope,
                                                                         const FormulaCompiler& compile);

}  // namespace velk::core::schema
