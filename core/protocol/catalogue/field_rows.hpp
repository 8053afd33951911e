// The commands of fields: adding, dropping, renaming and ordering them, their rules, formats, formulas and kinds,
// one row each, in the columns core/protocol/command_columns.hpp names; core/protocol/command_catalogue.hpp joins
// every area's rows. A file that names one of these kinds includes this list, not the whole catalogue, so that a
// command added to another area does not compile it again.
#pragma once

#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/schema/fields/field_args.hpp"
#include "core/schema/tables/table_args.hpp"

// clang-format off
#define VELK_FIELD_COMMANDS(X) \
  VELK_COMMAND(X, add_field, number(7), variant(AddField), args(AddFieldArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(table), snapshot(none), finds(none), \
               page(call(addField, table, field)), handler(handle_add_field)) \
  VELK_COMMAND(X, drop_field, number(8), variant(DropField), args(TableFieldArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(dropField, table, field)), handler(handle_drop_field)) \
  VELK_COMMAND(X, check_formula, number(9), variant(CheckFormula), args(CheckFormulaArgs), \
               answer(formula), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(table), snapshot(none), finds(none), \
               page(call(checkFormula, table, formula)), handler(handle_check_formula)) \
  VELK_COMMAND(X, add_unique_together, number(10), variant(AddUniqueTogether), args(TableFieldsArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(addUniqueTogether, table, fields)), handler(handle_add_unique_together)) \
  VELK_COMMAND(X, drop_unique_together, number(11), variant(DropUniqueTogether), args(TableFieldsArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(dropUniqueTogether, table, fields)), handler(handle_drop_unique_together)) \
  VELK_COMMAND(X, set_field_unique, number(12), variant(SetFieldUnique), args(TableFieldArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(setFieldUnique, table, field)), handler(handle_set_field_unique)) \
  VELK_COMMAND(X, clear_field_unique, number(13), variant(ClearFieldUnique), args(TableFieldArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_5_0), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(clearFieldUnique, table, field)), handler(handle_clear_field_unique)) \
  VELK_COMMAND(X, set_field_required, number(14), variant(SetFieldRequired), args(SetFieldRequiredArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_5_0), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(setFieldRequired, table, field, required)), handler(handle_set_field_required)) \
  VELK_COMMAND(X, set_field_rules, number(15), variant(SetFieldRules), args(SetFieldRulesArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(again), formula(table), snapshot(none), finds(none), \
               page(call(setFieldRules, table, field, rules)), handler(handle_set_field_rules)) \
  VELK_COMMAND(X, list_choices, number(16), variant(ListChoices), args(TableFieldArgs), \
               answer(choices), rights(table_read), notice(none), since(v1_7_0), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(listChoices, table, field)), handler(handle_list_choices)) \
  VELK_COMMAND(X, set_field_formatting, number(17), variant(SetFieldFormatting), args(SetFieldFormattingArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(table), snapshot(none), finds(none), \
               page(call(setFieldFormatting, table, field, formatting)), handler(handle_set_field_formatting)) \
  VELK_COMMAND(X, set_field_shown, number(18), variant(SetFieldShown), args(SetFieldShownArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_7_2), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_set_field_shown)) \
  VELK_COMMAND(X, set_field_default, number(19), variant(SetFieldDefault), args(SetFieldDefaultArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(again), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_set_field_default)) \
  VELK_COMMAND(X, rename_field, number(29), variant(RenameField), args(RenameFieldArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(renameField, table, field, display_name)), handler(handle_rename_field)) \
  VELK_COMMAND(X, field_usage, number(30), variant(FieldUsage), args(TableFieldArgs), \
               answer(usage), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(fieldUsage, table, field)), handler(handle_field_usage)) \
  VELK_COMMAND(X, reorder_fields, number(31), variant(ReorderFields), args(TableFieldsArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(reorderFields, table, fields)), handler(handle_reorder_fields)) \
  VELK_COMMAND(X, check_field_type, number(32), variant(CheckFieldType), args(FieldTypeChangeArgs), \
               answer(conversion), rights(type_check), notice(none), since(v1_4_1), \
               desk(again), formula(table), snapshot(none), finds(none), \
               page(by_hand), handler(handle_check_field_type)) \
  VELK_COMMAND(X, change_field_type, number(33), variant(ChangeFieldType), args(FieldTypeChangeArgs), \
               answer(conversion), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(again), formula(table), snapshot(none), finds(none), \
               page(by_hand), handler(handle_change_field_type))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_FIELD_COMMANDS)
}  // namespace velk::core::protocol
