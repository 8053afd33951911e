// The catalogue of engine commands: the one table of every command, one row each, in wire order.
#pragma once

#include "core/data/writing/edit_args.hpp"
#include "core/data/reading/read_args.hpp"
#include "core/design/design_args.hpp"
#include "core/find/find_args.hpp"
#include "core/json/json.hpp"
#include "core/macro/macro_args.hpp"
#include "core/mail/message_reading_args.hpp"
#include "core/mail/message_setup_records.hpp"
#include "core/people/password_args.hpp"
#include "core/people/people_args.hpp"
#include "core/query/query_args.hpp"
#include "core/relate/relate_args.hpp"
#include "core/report/report_args.hpp"
#include "core/schema/tables/database_args.hpp"
#include "core/schema/fields/field_args.hpp"
#include "core/schema/tables/table_args.hpp"
#include "core/variable/numbering.hpp"
#include "core/variable/variable_args.hpp"

namespace velk::core::protocol {

// The kinds without arguments carry this.
struct NoArgs {
  bool operator==(const NoArgs&) const = default;
};

// ping carries a token that travels unchanged into the pong answer.
struct PingArgs {
  std::string token;
  bool operator==(const PingArgs&) const = default;
};

constexpr auto describe(json::For<PingArgs>) {
  return json::record("PingArgs", json::member("token", &PingArgs::token));
}

// The command table: one row per engine command, in wire order. Each row gives
//   name     the wire name, and Variant, the name used in refusal texts;
//   Args     the argument record;
//   answer   the ResponseKind a success answers with;
//   rights   the rights class, from which the maintenance hold, the daily purge and the checkpoint
//            follow (core/engine/command_table.hpp);
//   notice   what the frame publishes after success (none, schema_changed, people_changed);
//            handlers publish their own row, lock, maintenance and rename notices;
//   since    the version that brought the command: an older host is never sent it
//            (core/compat/minimum_host_version.cpp adds what its members ask beyond that);
//   desk     whether a desk's request is read a second time for the older-desk checks: none,
//            again, or again_if_visible (only when the caller may read the command's table);
//   formula  table: the command compiles a formula over its arguments' `table` that is worked out
//            for everybody, so a variable named in it is refused; none otherwise;
//   snapshot one(reader): the command reads records and nothing else, in one read transaction, and is
//            served beside the engine's lock on a read lane by reader (core/engine/handlers/read_handlers.hpp),
//            which reads it at the lane's snapshot; run: one read transaction for a run that may read a
//            whole table (a report, a query, an export), read at that transaction's state with the
//            engine's lock let go when its table is large; none otherwise;
//   finds    the finds its arguments carry: none, find (an optional `find`), saved (the find being
//            stored), query (its query's find), report (its report's own), found_and_report (its
//            `found` set, then its report's own);
//   page     the page's named call of the command: call(name, member, member = default, ...) prints
//            one whose parameters are those members in that order; by_hand: the page's client
//            writes its own, for a call that does more than send its arguments; none: the page
//            sends it with `call('<name>', args)`;
//   handler  the function that runs it.
// Every row names every column, so a command cannot be added with a fact left out. The protocol
// reads the first columns; the engine's table, the older-desk checks and the handler registry
// expand the others (core/protocol/command_facts.hpp, core/compat/command_since.hpp), and
// tools/command_types prints the page's client types and tables from the same rows.
// A row's position is the kind's index.
// clang-format off
#define VELK_COMMAND_CATALOGUE(X)                                                                                                                                                                                              \
  X(ping, Ping, PingArgs, pong, open_read, none, v1_4_1, none, none, none, none, none, handle_ping)                                                                                                                            \
  X(describe_database, DescribeDatabase, NoArgs, database, open_read, none, v1_4_1, none, none, none, none, call(info), handle_describe_database)                                                                              \
  X(rename_database, RenameDatabase, RenameDatabaseArgs, done, schema_change, none, v1_4_1, none, none, none, none, call(renameDatabase, display_name), handle_rename_database)                                                \
  X(set_share_on_open, SetShareOnOpen, SetShareOnOpenArgs, done, schema_change, none, v1_7_4, none, none, none, none, call(setShareOnOpen, on), handle_set_share_on_open)                                                      \
  X(list_tables, ListTables, NoArgs, tables, open_read, none, v1_4_1, none, none, none, none, call(tables), handle_list_tables)                                                                                                \
  X(describe_table, DescribeTable, TableArgs, table, table_read, none, v1_4_1, none, none, none, none, call(table, table), handle_describe_table)                                                                              \
  X(create_table, CreateTable, CreateTableArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(createTable, display_name, fields), handle_create_table)                                            \
  X(add_field, AddField, AddFieldArgs, table, schema_change, schema_changed, v1_4_1, none, table, none, none, call(addField, table, field), handle_add_field)                                                                  \
  X(drop_field, DropField, TableFieldArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(dropField, table, field), handle_drop_field)                                                             \
  X(check_formula, CheckFormula, CheckFormulaArgs, formula, table_read, none, v1_4_1, none, table, none, none, call(checkFormula, table, formula), handle_check_formula)                                                       \
  X(add_unique_together, AddUniqueTogether, TableFieldsArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(addUniqueTogether, table, fields), handle_add_unique_together)                         \
  X(drop_unique_together, DropUniqueTogether, TableFieldsArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(dropUniqueTogether, table, fields), handle_drop_unique_together)                     \
  X(set_field_unique, SetFieldUnique, TableFieldArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(setFieldUnique, table, field), handle_set_field_unique)                                       \
  X(clear_field_unique, ClearFieldUnique, TableFieldArgs, table, schema_change, schema_changed, v1_5_0, none, none, none, none, call(clearFieldUnique, table, field), handle_clear_field_unique)                               \
  X(set_field_required, SetFieldRequired, SetFieldRequiredArgs, table, schema_change, schema_changed, v1_5_0, none, none, none, none, call(setFieldRequired, table, field, required), handle_set_field_required)               \
  X(set_field_rules, SetFieldRules, SetFieldRulesArgs, table, schema_change, schema_changed, v1_4_1, again, table, none, none, call(setFieldRules, table, field, rules), handle_set_field_rules)                               \
  X(list_choices, ListChoices, TableFieldArgs, choices, table_read, none, v1_7_0, none, none, none, none, call(listChoices, table, field), handle_list_choices)                                                                \
  X(set_field_formatting, SetFieldFormatting, SetFieldFormattingArgs, table, schema_change, schema_changed, v1_4_1, none, table, none, none, call(setFieldFormatting, table, field, formatting), handle_set_field_formatting)  \
  X(set_field_shown, SetFieldShown, SetFieldShownArgs, table, schema_change, schema_changed, v1_7_2, none, none, none, none, by_hand, handle_set_field_shown)                                                                  \
  X(set_field_default, SetFieldDefault, SetFieldDefaultArgs, table, schema_change, schema_changed, v1_4_1, again, none, none, none, by_hand, handle_set_field_default)                                                         \
  X(check_numbering, CheckNumbering, CheckNumberingArgs, numbering, schema_change, none, v1_7_4, none, none, none, none, call(checkNumbering, table, field, counts), handle_check_numbering)                                   \
  X(number_records, NumberRecords, TableFieldArgs, numbered, schema_change, none, v1_7_4, none, none, none, none, none, handle_number_records)                                                                                 \
  X(drop_table, DropTable, TableArgs, done, schema_change, schema_changed, v1_4_1, none, none, none, none, call(dropTable, table), handle_drop_table)                                                                          \
  X(rename_table, RenameTable, RenameTableArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(renameTable, table, display_name), handle_rename_table)                                             \
  X(set_table_folder, SetTableFolder, SetTableFolderArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(setTableFolder, table, folder = null), handle_set_table_folder)                           \
  X(list_apps, ListApps, NoArgs, apps, open_read, none, v1_4_1, none, none, none, none, call(apps), handle_list_apps)                                                                                                          \
  X(save_app, SaveApp, SaveAppArgs, apps, schema_change, schema_changed, v1_4_1, none, none, none, none, call(saveApp, app, rename_from = null), handle_save_app)                                                              \
  X(delete_app, DeleteApp, DeleteAppArgs, apps, schema_change, schema_changed, v1_4_1, none, none, none, none, call(deleteApp, name), handle_delete_app)                                                                       \
  X(reorder_apps, ReorderApps, ReorderAppsArgs, apps, schema_change, schema_changed, v1_4_1, none, none, none, none, call(reorderApps, names), handle_reorder_apps)                                                            \
  X(rename_field, RenameField, RenameFieldArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(renameField, table, field, display_name), handle_rename_field)                                      \
  X(field_usage, FieldUsage, TableFieldArgs, usage, table_read, none, v1_4_1, none, none, none, none, call(fieldUsage, table, field), handle_field_usage)                                                                      \
  X(reorder_fields, ReorderFields, TableFieldsArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(reorderFields, table, fields), handle_reorder_fields)                                           \
  X(check_field_type, CheckFieldType, FieldTypeChangeArgs, conversion, type_check, none, v1_4_1, again, table, none, none, by_hand, handle_check_field_type)                                                                   \
  X(change_field_type, ChangeFieldType, FieldTypeChangeArgs, conversion, schema_change, schema_changed, v1_4_1, again, table, none, none, by_hand, handle_change_field_type)                                                   \
  X(export_csv, ExportCsv, ExportCsvArgs, exported, table_read, none, v1_4_1, none, none, run, find, by_hand, handle_export_csv)                                                                                               \
  X(export_csv_text, ExportCsvText, ExportCsvTextArgs, csv_text, table_read, none, v1_4_1, none, none, run, find, by_hand, handle_export_csv_text)                                                                             \
  X(query_rows, QueryRows, QueryRowsArgs, rows, table_read, none, v1_4_1, none, none, one(rows_at), find, call(rows, table, sort, offset, limit, find = null, early = false), handle_query_rows)                               \
  X(found_ids, FoundIds, FoundIdsArgs, ids, table_read, none, v1_4_1, none, none, one(found_ids_at), find, call(foundIds, table, find, sort), handle_found_ids)                                                                \
  X(read_records, ReadRecords, TableIdsArgs, records, table_read, none, v1_4_1, none, none, none, none, call(records, table, ids), handle_read_records)                                                                        \
  X(locate_record, LocateRecord, LocateRecordArgs, located, table_read, none, v1_4_1, none, none, one(located_at), find, by_hand, handle_locate_record)                                                                        \
  X(list_finds, ListFinds, ListFindsArgs, finds, table_read, none, v1_4_1, none, none, none, none, by_hand, handle_list_finds)                                                                                                 \
  X(save_find, SaveFind, SaveFindArgs, done, table_change, none, v1_4_1, again_if_visible, none, none, saved, call(saveFind, table, name, find, rename_from = null), handle_save_find)                                         \
  X(delete_find, DeleteFind, DeleteFindArgs, done, table_change, none, v1_4_1, none, none, none, none, call(deleteFind, table, name), handle_delete_find)                                                                      \
  X(find_usage, FindUsage, FindUsageArgs, find_usage, table_read, none, v1_4_1, none, none, none, none, call(findUsage, table, name), handle_find_usage)                                                                       \
  X(list_forms, ListForms, ListFormsArgs, forms, table_read, none, v1_4_1, none, none, none, none, by_hand, handle_list_forms)                                                                                                 \
  X(save_form, SaveForm, SaveFormArgs, form, table_change, none, v1_4_1, again_if_visible, none, none, none, by_hand, handle_save_form)                                                                                        \
  X(delete_form, DeleteForm, DeleteFormArgs, done, table_change, none, v1_4_1, none, none, none, none, call(deleteForm, table, name), handle_delete_form)                                                                      \
  X(list_grids, ListGrids, ListGridsArgs, grids, table_read, none, v1_7_3, none, none, none, none, call(grids, table), handle_list_grids)                                                                                      \
  X(save_grid, SaveGrid, SaveGridArgs, grid, table_change, schema_changed, v1_7_3, none, none, none, none, call(saveGrid, table, grid, rename_from = null), handle_save_grid)                                                  \
  X(delete_grid, DeleteGrid, DeleteGridArgs, grid_deleted, table_change, schema_changed, v1_7_3, none, none, none, none, by_hand, handle_delete_grid)                                                                          \
  X(list_variables, ListVariables, ListVariablesArgs, variables, table_read, none, v1_7_4, none, none, none, none, call(variables, table), handle_list_variables)                                                              \
  X(save_variable, SaveVariable, SaveVariableArgs, variable, schema_change, schema_changed, v1_7_4, none, none, none, none, call(saveVariable, table, ident, name, field_type, starts), handle_save_variable)                  \
  X(delete_variable, DeleteVariable, TableVariableArgs, done, schema_change, schema_changed, v1_7_4, none, none, none, none, call(deleteVariable, table, ident), handle_delete_variable)                                       \
  X(variable_usage, VariableUsage, TableVariableArgs, variable_usage, table_read, none, v1_7_4, none, none, none, none, none, handle_variable_usage)                                                                           \
  X(list_macros, ListMacros, ListMacrosArgs, macros, table_read, none, v1_4_1, none, none, none, none, by_hand, handle_list_macros)                                                                                            \
  X(save_macro, SaveMacro, SaveMacroArgs, macro, table_change, none, v1_4_1, again_if_visible, none, none, none, by_hand, handle_save_macro)                                                                                   \
  X(delete_macro, DeleteMacro, DeleteMacroArgs, done, table_change, none, v1_4_1, none, none, none, none, call(deleteMacro, table, name), handle_delete_macro)                                                                 \
  X(macro_usage, MacroUsage, MacroUsageArgs, macro_usage, table_read, none, v1_4_1, none, none, none, none, call(macroUsage, table, name), handle_macro_usage)                                                                 \
  X(list_reports, ListReports, NoArgs, reports, open_read, none, v1_4_1, none, none, none, none, call(reports), handle_list_reports)                                                                                           \
  X(save_report, SaveReport, SaveReportArgs, report, table_change, none, v1_4_1, again_if_visible, none, none, report, call(saveReport, report, folder, rename_from = null), handle_save_report)                               \
  X(delete_report, DeleteReport, DeleteReportArgs, done, open_write, none, v1_4_1, none, none, none, none, call(deleteReport, name), handle_delete_report)                                                                     \
  X(run_report, RunReport, RunReportArgs, ran, table_read, none, v1_4_1, again_if_visible, none, run, found_and_report, by_hand, handle_run_report)                                                                            \
  X(run_query, RunQuery, RunQueryArgs, tabulated, table_read, none, v1_4_1, none, none, run, query, call(runQuery, query), handle_run_query)                                                                                   \
  X(list_pins, ListPins, NoArgs, pins, open_read, none, v1_4_1, none, none, none, none, call(pins), handle_list_pins)                                                                                                          \
  X(pin_report, PinReport, ReportNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(pinReport, name), handle_pin_report)                                                                                   \
  X(unpin_report, UnpinReport, ReportNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(unpinReport, name), handle_unpin_report)                                                                           \
  X(list_queries, ListQueries, NoArgs, queries, open_read, none, v1_4_1, none, none, none, none, call(queries), handle_list_queries)                                                                                           \
  X(save_query, SaveQuery, SaveQueryArgs, done, table_change, none, v1_4_1, none, none, none, query, call(saveQuery, name, query, rename_from = null), handle_save_query)                                                      \
  X(delete_query, DeleteQuery, QueryNameArgs, done, open_write, none, v1_4_1, none, none, none, none, call(deleteQuery, name), handle_delete_query)                                                                            \
  X(query_usage, QueryUsage, QueryNameArgs, query_usage, open_read, none, v1_4_1, none, none, none, none, none, handle_query_usage)                                                                                            \
  X(pin_query, PinQuery, QueryNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(pinQuery, name), handle_pin_query)                                                                                        \
  X(unpin_query, UnpinQuery, QueryNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(unpinQuery, name), handle_unpin_query)                                                                                \
  X(list_styles, ListStyles, NoArgs, styles, open_read, none, v1_4_1, none, none, none, none, call(styles), handle_list_styles)                                                                                                \
  X(save_style, SaveStyle, SaveStyleArgs, style, style_change, none, v1_4_1, none, none, none, none, call(saveStyle, style, rename_from = null), handle_save_style)                                                            \
  X(delete_style, DeleteStyle, DeleteStyleArgs, done, style_change, none, v1_4_1, none, none, none, none, call(deleteStyle, name), handle_delete_style)                                                                        \
  X(list_relationships, ListRelationships, NoArgs, relationships, open_read, none, v1_4_1, none, none, none, none, call(relationships), handle_list_relationships)                                                             \
  X(save_relationship, SaveRelationship, SaveRelationshipArgs, relationship, schema_change, schema_changed, v1_4_1, none, none, none, none, call(saveRelationship, relationship), handle_save_relationship)                    \
  X(delete_relationship, DeleteRelationship, DeleteRelationshipArgs, done, schema_change, schema_changed, v1_4_1, none, none, none, none, call(deleteRelationship, name, take_dependants = false), handle_delete_relationship) \
  X(related_rows, RelatedRows, RelatedRowsArgs, rows, table_read, none, v1_4_1, none, none, none, none, call(relatedRows, relationship, table, id, sort = [], offset = 0, limit = 50), handle_related_rows)                    \
  X(ensure_sort_index, EnsureSortIndex, TableFieldArgs, done, schema_change, none, v1_4_1, none, none, none, none, call(ensureSortIndex, table, field), handle_ensure_sort_index)                                              \
  X(commit_edit, CommitEdit, CommitEditArgs, committed, table_change, none, v1_4_1, none, none, none, none, by_hand, handle_commit_edit)                                                                                       \
  X(restore_deleted, RestoreDeleted, TableIdsArgs, committed, table_change, none, v1_4_1, none, none, none, none, call(restoreDeleted, table, ids), handle_restore_deleted)                                                    \
  X(fill_field, FillField, FillFieldArgs, filled, table_change, none, v1_4_1, none, none, none, find, by_hand, handle_fill_field)                                                                                              \
  X(list_users, ListUsers, NoArgs, users, people_read, none, v1_4_1, none, none, none, none, none, handle_list_users)                                                                                                          \
  X(create_user, CreateUser, CreateUserArgs, user_id, people_write_daily, people_changed, v1_4_1, none, none, none, none, none, handle_create_user)                                                                            \
  X(set_password, SetPassword, SetPasswordArgs, done, people_write, none, v1_4_1, none, none, none, none, none, handle_set_password)                                                                                           \
  X(set_own_password, SetOwnPassword, SetOwnPasswordArgs, done, open_write, none, v1_4_1, none, none, none, none, call(setOwnPassword, current, password), handle_set_own_password)                                            \
  X(set_user_active, SetUserActive, SetUserActiveArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_set_user_active)                                                                       \
  X(set_user_role, SetUserRole, SetUserRoleArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_set_user_role)                                                                               \
  X(delete_user, DeleteUser, DeleteUserArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_delete_user)                                                                                     \
  X(list_roles, ListRoles, NoArgs, roles, people_read, none, v1_4_1, none, none, none, none, none, handle_list_roles)                                                                                                          \
  X(describe_role, DescribeRole, DescribeRoleArgs, role, people_read, none, v1_4_1, none, none, none, none, none, handle_describe_role)                                                                                        \
  X(grant, Grant, GrantArgs, done, people_write_daily, people_changed, v1_4_1, none, table, none, none, none, handle_grant)                                                                                                    \
  X(grant_app, GrantApp, GrantAppArgs, done, people_write_daily, people_changed, v1_4_1, none, none, none, none, none, handle_grant_app)                                                                                       \
  X(lock_record, LockRecord, TableRecordArgs, lock, record_lock, none, v1_4_1, none, none, none, none, call(lockRecord, table, id), handle_lock_record)                                                                       \
  X(unlock_record, UnlockRecord, TableRecordArgs, done, record_lock, none, v1_4_1, none, none, none, none, call(unlockRecord, table, id), handle_unlock_record)                                                               \
  X(catch_up, CatchUp, CatchUpArgs, news, open_read, none, v1_4_1, none, none, none, none, call(catchUp, seen), handle_catch_up)                                                                                               \
  X(enter_maintenance, EnterMaintenance, EnterMaintenanceArgs, maintenance, maintenance, none, v1_4_1, none, none, none, none, call(enterMaintenance, force), handle_enter_maintenance)                                        \
  X(leave_maintenance, LeaveMaintenance, NoArgs, maintenance, maintenance, none, v1_4_1, none, none, none, none, call(leaveMaintenance), handle_leave_maintenance)                                                             \
  X(list_devices, ListDevices, NoArgs, devices, people_read, none, v1_4_1, none, none, none, none, none, handle_list_devices)                                                                                                  \
  X(revoke_device, RevokeDevice, RevokeDeviceArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_revoke_device)                                                                             \
  X(record_history, RecordHistory, TableRecordArgs, history, table_read, none, v1_4_1, none, none, none, none, call(recordHistory, table, id), handle_record_history)                                                          \
  X(table_history, TableHistory, TableHistoryArgs, history, table_read, none, v1_4_1, none, none, none, none, none, handle_table_history)                                                                                      \
  X(sign_ins, SignIns, SignInsArgs, sign_ins, people_read, none, v1_4_1, none, none, none, none, none, handle_sign_ins)                                                                                                        \
  X(list_message_tables, ListMessageTables, NoArgs, message_tables, open_read, none, v1_7_5, none, none, none, none, call(messageTables), handle_list_message_tables)                                                          \
  X(set_up_messages, SetUpMessages, SetUpMessagesArgs, message_tables, schema_change, schema_changed, v1_7_5, none, none, none, none, call(setUpMessages, setup), handle_set_up_messages)                                      \
  X(read_messages, ReadMessages, MessageFilesArgs, messages_read, table_change, none, v1_7_5, none, none, none, none, none, handle_read_messages)                                                                              \
  X(add_messages, AddMessages, MessageFilesArgs, messages_read, table_change, none, v1_7_5, none, none, none, none, none, handle_add_messages)                                                                                 \
  X(read_original, ReadOriginal, ReadOriginalArgs, original, table_read, none, v1_7_5, none, none, none, none, none, handle_read_original)
// clang-format on

}  // namespace velk::core::protocol
