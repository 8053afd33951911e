// FormulaScope: the table a formula is written for and what else it may reach.
#pragma once

#include <string>
#include <vector>

#include "core/schema/field_def.hpp"
#include "core/schema/identifier.hpp"

namespace velk::core {

// The part of a table's definition the compiler reads; it stands in for the full table
// definition record until that record exists, and holds the same members.
struct FormulaTable {
  Identifier ident;
  std::string display_name;
  std::vector<FieldDef> fields;  // in the table's field order
};

// One relationship from the table, for summaries across it.
struct Reach {
  std::string name;
  FormulaTable far;
  std::vector<Identifier> near;        // join fields on this table
  std::vector<Identifier> far_fields;  // join fields on the far table
};

struct FormulaScope {
  FormulaTable table;
  std::vector<Reach> reachable;
  // Set by callers that compile something other than a field's own formula, such as a
  // highlight test or a record filter; a field's formula may not read worked-out fields.
  bool reads_worked_out = false;
};

}  // namespace velk::core
