// The rules of kept finds (saved finds, worksheets' finds): they work on their table, and their
// variable criteria travel in a form older desks read as finding nothing.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::find {

// No criterion through a relationship, every field on the table, every value converting for its
// field, no variable: the checks a find passes before it is kept with a worksheet.
velk::Expected<void, CoreError> check_find_on_table(const Find& find, const TableDef& table);

// Into the stored form: the own test becomes `is` the shown text, the real test moves to
// variable_test (left empty when it is `is`), its value replaced by the shown text.
void mask_variable_criterion(Criterion& criterion, std::string_view shown);

// A note criterion on the first variable criterion's field in every normal request holding no
// variable criterion, or one new normal request of a note when the find has none.
void add_variable_placeholders(Find& find);

// Back to the working form: notes removed, real tests restored. Requests the removal emptied are
// dropped unless some normal request was not emptied, so a save then a listing keep the same find.
Find unmask_variable_criteria(const Find& find);

// Every criterion with a variable removed; requests stay, even emptied.
Find drop_variable_criteria(const Find& find);

bool uses_variables(const Find& find);

// Whether the criterion may compare a field of that type with a variable of that type.
bool variable_test_allowed(const Criterion& criterion, const FieldType& field, const FieldType& variable);

}  // namespace velk::core::find
