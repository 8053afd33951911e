// Whether a step of a button or macro still works against a table's definition.
#pragma once

#include <optional>
#include <string>

#include "core/macro/step.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::design_store {

// Formulas of a table that are not its fields' own (a highlight, a row filter, a step's test):
// they may read worked-out fields. Without a scope nothing compiles.
struct Decides {
  std::optional<FormulaScope> scope;
  // Compiles to yes or no.
  bool operator()(const std::string& formula) const;
  bool compiles(const std::string& formula) const;
};

// With the table's relationships as the settings read them; none when the scope cannot be built.
Decides decides_in(const ChangeSettings& settings, const TableDef& def);
// The table alone.
Decides decides_alone(const TableDef& def);

// The step's fields are there (and typed into, where it sets one), its formulas compile and its
// tests decide.
bool step_fits(const Step& step, const TableDef& def, const Decides& decides);

}  // namespace velk::core::design_store
