// A table's definition as a caller's sight lets them see it.
#pragma once

#include <vector>

#include "core/access/sight.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::schema {

// The definition with the fields the sight hides taken out and read-only marks set from it.
// Every refusal that names a table's fields works from this, so hidden fields never show.
TableDef remove_hidden_fields(TableDef def, const Sight& sight);

// The fields of the first list whose ident is in no field of the second, in the first list's order.
std::vector<FieldDef> fields_not_among(const std::vector<FieldDef>& all, const std::vector<FieldDef>& kept);

}  // namespace velk::core::schema
