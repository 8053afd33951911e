// FormulaScope: the table a formula is written for and what else it may reach.
#pragma once

#include <string>
#include <vector>

#include "core/schema/names/identifier.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::schema {

// One relationship from the table, for summaries across it.
struct Reach {
  std::string name;
  TableDef far;
  std::vector<Identifier> near;        // join fields on this table
  std::vector<Identifier> far_fields;  // join fields on the far table
  bool operator==(const Reach&) const = default;
};

struct FormulaScope {
  TableDef table;
  std::vector<Reach> reachable;
  // Set by callers that compile something other than a field's own formula, such as a
  // highlight test or a record filter; a field's formula may not read worked-out fields.
  bool reads_worked_out = false;
  bool operator==(const FormulaScope&) const = default;
};

}  // namespace velk::core::schema
