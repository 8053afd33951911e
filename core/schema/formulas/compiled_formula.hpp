// CompiledFormula: one formula compiled for its table, as stored SQL with its result type.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/schema/formulas/formula_type.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

// `sql` and `field_type` come first: schema changes read only those two and may build the record
// from them alone.
struct CompiledFormula {
  std::string sql;       // one SQL expression over the table's columns
  FieldType field_type;  // the field type the result is held as
  std::vector<Identifier> uses;
  std::vector<std::string> summarises;
  std::vector<std::pair<Identifier, Identifier>> reads_far;
  FormulaType kind;
};

}  // namespace velk::core::schema
