// The commands of fields: adding, dropping, renaming and ordering them, their rules, formats, formulas and
// kinds, one row each, in the columns core/protocol/command_catalogue.hpp tells; it joins every area's rows. A
// file that names one of these kinds includes this list, not the whole catalogue, so that a command added to
// another area does not compile it again.
#pragma once

#include "core/protocol/command_kind.hpp"
#include "core/schema/fields/field_args.hpp"
#include "core/schema/tables/table_args.hpp"

// clang-format off
#define VELK_FIELD_COMMANDS(X) \
  X(add_field, 7, AddField, AddFieldArgs, table, schema_change, schema_changed, v1_4_1, none, table, none, none, call(addField, table, field), handle_add_field) \
  X(drop_field, 8, DropField, TableFieldArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(dropField, table, field), handle_drop_field) \
  X(check_formula, 9, CheckFormula, CheckFormulaArgs, formula, table_read, none, v1_4_1, none, table, none, none, call(checkFormula, table, formula), handle_check_formula) \
  X(add_unique_together, 10, AddUniqueTogether, TableFieldsArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(addUniqueTogether, table, fields), handle_add_unique_together) \
  X(drop_unique_together, 11, DropUniqueTogether, TableFieldsArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(dropUniqueTogether, table, fields), handle_drop_unique_together) \
  X(set_field_unique, 12, SetFieldUnique, TableFieldArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(setFieldUnique, table, field), handle_set_field_unique) \
  X(clear_field_unique, 13, ClearFieldUnique, TableFieldArgs, table, schema_change, schema_changed, v1_5_0, none, none, none, none, call(clearFieldUnique, table, field), handle_clear_field_unique) \
  X(set_field_required, 14, SetFieldRequired, SetFieldRequiredArgs, table, schema_change, schema_changed, v1_5_0, none, none, none, none, call(setFieldRequired, table, field, required), handle_set_field_required) \
  X(set_field_rules, 15, SetFieldRules, SetFieldRulesArgs, table, schema_change, schema_changed, v1_4_1, again, table, none, none, call(setFieldRules, table, field, rules), handle_set_field_rules) \
  X(list_choices, 16, ListChoices, TableFieldArgs, choices, table_read, none, v1_7_0, none, none, none, none, call(listChoices, table, field), handle_list_choices) \
  X(set_field_formatting, 17, SetFieldFormatting, SetFieldFormattingArgs, table, schema_change, schema_changed, v1_4_1, none, table, none, none, call(setFieldFormatting, table, field, formatting), handle_set_field_formatting) \
  X(set_field_shown, 18, SetFieldShown, SetFieldShownArgs, table, schema_change, schema_changed, v1_7_2, none, none, none, none, by_hand, handle_set_field_shown) \
  X(set_field_default, 19, SetFieldDefault, SetFieldDefaultArgs, table, schema_change, schema_changed, v1_4_1, again, none, none, none, by_hand, handle_set_field_default) \
  X(rename_field, 29, RenameField, RenameFieldArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(renameField, table, field, display_name), handle_rename_field) \
  X(field_usage, 30, FieldUsage, TableFieldArgs, usage, table_read, none, v1_4_1, none, none, none, none, call(fieldUsage, table, field), handle_field_usage) \
  X(reorder_fields, 31, ReorderFields, TableFieldsArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(reorderFields, table, fields), handle_reorder_fields) \
  X(check_field_type, 32, CheckFieldType, FieldTypeChangeArgs, conversion, type_check, none, v1_4_1, again, table, none, none, by_hand, handle_check_field_type) \
  X(change_field_type, 33, ChangeFieldType, FieldTypeChangeArgs, conversion, schema_change, schema_changed, v1_4_1, again, table, none, none, by_hand, handle_change_field_type)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_FIELD_COMMANDS)
}  // namespace velk::core::protocol
