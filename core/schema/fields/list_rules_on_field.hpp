// The fields of every table whose choice list draws on one field of a table.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/rules/choice_list.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// The first one_of rule of the field that takes its list from a table, if any.
const ListFrom* list_source_of(const FieldDef& field);

// Every field, in any table and in table-list then field order, whose list source (the first
// one_of rule with one) is this table and names the field as the listed field or as the field
// of its condition; with the table it belongs to.
velk::Expected<std::vector<std::pair<TableDef, FieldDef>>, CoreError> list_rules_on_field(const Connection& db,
                                                                                          std::string_view table,
                                                                                          std::string_view field);

}  // namespace velk::core::schema
