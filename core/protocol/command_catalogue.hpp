// The catalogue of engine requests: one row per command kind, in wire order.
#pragma once

#include "core/data/edit_args.hpp"
#include "core/data/read_args.hpp"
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
#include "core/schema/database_args.hpp"
#include "core/schema/field_args.hpp"
#include "core/schema/table_args.hpp"
#include "core/variable/numbering.hpp"
#include "core/variable/variable_args.hpp"

namespace velk::core {

// The thirteen kinds without arguments carry this.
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

// X(name, Variant, Args): the wire name, the variant name used in refusal texts, and the
// argument record. A row's position is the kind's index.
#define VELK_COMMAND_CATALOGUE(X)                                      \
  X(ping, Ping, PingArgs)                                              \
  X(describe_database, DescribeDatabase, NoArgs)                       \
  X(rename_database, RenameDatabase, RenameDatabaseArgs)               \
  X(set_share_on_open, SetShareOnOpen, SetShareOnOpenArgs)             \
  X(list_tables, ListTables, NoArgs)                                   \
  X(describe_table, DescribeTable, TableArgs)                          \
  X(create_table, CreateTable, CreateTableArgs)                        \
  X(add_field, AddField, AddFieldArgs)                                 \
  X(drop_field, DropField, TableFieldArgs)                             \
  X(check_formula, CheckFormula, CheckFormulaArgs)                     \
  X(add_unique_together, AddUniqueTogether, TableFieldsArgs)           \
  X(drop_unique_together, DropUniqueTogether, TableFieldsArgs)         \
  X(set_field_unique, SetFieldUnique, TableFieldArgs)                  \
  X(clear_field_unique, ClearFieldUnique, TableFieldArgs)              \
  X(set_field_required, SetFieldRequired, SetFieldRequiredArgs)        \
  X(set_field_rules, SetFieldRules, SetFieldRulesArgs)                 \
  X(list_choices, ListChoices, TableFieldArgs)                         \
  X(set_field_formatting, SetFieldFormatting, SetFieldFormattingArgs)  \
  X(set_field_shown, SetFieldShown, SetFieldShownArgs)                 \
  X(set_field_default, SetFieldDefault, SetFieldDefaultArgs)           \
  X(check_numbering, CheckNumbering, CheckNumberingArgs)               \
  X(number_records, NumberRecords, TableFieldArgs)                     \
  X(drop_table, DropTable, TableArgs)                                  \
  X(rename_table, RenameTable, RenameTableArgs)                        \
  X(set_table_folder, SetTableFolder, SetTableFolderArgs)              \
  X(list_apps, ListApps, NoArgs)                                       \
  X(save_app, SaveApp, SaveAppArgs)                                    \
  X(delete_app, DeleteApp, DeleteAppArgs)                              \
  X(reorder_apps, ReorderApps, ReorderAppsArgs)                        \
  X(rename_field, RenameField, RenameFieldArgs)                        \
  X(field_usage, FieldUsage, TableFieldArgs)                           \
  X(reorder_fields, ReorderFields, TableFieldsArgs)                    \
  X(check_field_type, CheckFieldType, FieldTypeChangeArgs)             \
  X(change_field_type, ChangeFieldType, FieldTypeChangeArgs)           \
  X(export_csv, ExportCsv, ExportCsvArgs)                              \
  X(export_csv_text, ExportCsvText, ExportCsvTextArgs)                 \
  X(query_rows, QueryRows, QueryRowsArgs)                              \
  X(found_ids, FoundIds, FoundIdsArgs)                                 \
  X(read_records, ReadRecords, TableIdsArgs)                           \
  X(locate_record, LocateRecord, LocateRecordArgs)                     \
  X(list_finds, ListFinds, ListFindsArgs)                              \
  X(save_find, SaveFind, SaveFindArgs)                                 \
  X(delete_find, DeleteFind, DeleteFindArgs)                           \
  X(find_usage, FindUsage, FindUsageArgs)                              \
  X(list_forms, ListForms, ListFormsArgs)                              \
  X(save_form, SaveForm, SaveFormArgs)                                 \
  X(delete_form, DeleteForm, DeleteFormArgs)                           \
  X(list_grids, ListGrids, ListGridsArgs)                              \
  X(save_grid, SaveGrid, SaveGridArgs)                                 \
  X(delete_grid, DeleteGrid, DeleteGridArgs)                           \
  X(list_variables, ListVariables, ListVariablesArgs)                  \
  X(save_variable, SaveVariable, SaveVariableArgs)                     \
  X(delete_variable, DeleteVariable, TableVariableArgs)                \
  X(variable_usage, VariableUsage, TableVariableArgs)                  \
  X(list_macros, ListMacros, ListMacrosArgs)                           \
  X(save_macro, SaveMacro, SaveMacroArgs)                              \
  X(delete_macro, DeleteMacro, DeleteMacroArgs)                        \
  X(macro_usage, MacroUsage, MacroUsageArgs)                           \
  X(list_reports, ListReports, NoArgs)                                 \
  X(save_report, SaveReport, SaveReportArgs)                           \
  X(delete_report, DeleteReport, DeleteReportArgs)                     \
  X(run_report, RunReport, RunReportArgs)                              \
  X(run_query, RunQuery, RunQueryArgs)                                 \
  X(list_pins, ListPins, NoArgs)                                       \
  X(pin_report, PinReport, ReportNameArgs)                             \
  X(unpin_report, UnpinReport, ReportNameArgs)                         \
  X(list_queries, ListQueries, NoArgs)                                 \
  X(save_query, SaveQuery, SaveQueryArgs)                              \
  X(delete_query, DeleteQuery, QueryNameArgs)                          \
  X(query_usage, QueryUsage, QueryNameArgs)                            \
  X(pin_query, PinQuery, QueryNameArgs)                                \
  X(unpin_query, UnpinQuery, QueryNameArgs)                            \
  X(list_styles, ListStyles, NoArgs)                                   \
  X(save_style, SaveStyle, SaveStyleArgs)                              \
  X(delete_style, DeleteStyle, DeleteStyleArgs)                        \
  X(list_relationships, ListRelationships, NoArgs)                     \
  X(save_relationship, SaveRelationship, SaveRelationshipArgs)         \
  X(delete_relationship, DeleteRelationship, DeleteRelationshipArgs)   \
  X(related_rows, RelatedRows, RelatedRowsArgs)                        \
  X(ensure_sort_index, EnsureSortIndex, TableFieldArgs)                \
  X(commit_edit, CommitEdit, CommitEditArgs)                           \
  X(restore_deleted, RestoreDeleted, TableIdsArgs)                     \
  X(fill_field, FillField, FillFieldArgs)                              \
  X(list_users, ListUsers, NoArgs)                                     \
  X(create_user, CreateUser, CreateUserArgs)                           \
  X(set_password, SetPassword, SetPasswordArgs)                        \
  X(set_own_password, SetOwnPassword, SetOwnPasswordArgs)              \
  X(set_user_active, SetUserActive, SetUserActiveArgs)                 \
  X(set_user_role, SetUserRole, SetUserRoleArgs)                       \
  X(delete_user, DeleteUser, DeleteUserArgs)                           \
  X(list_roles, ListRoles, NoArgs)                                     \
  X(describe_role, DescribeRole, DescribeRoleArgs)                     \
  X(grant, Grant, GrantArgs)                                           \
  X(grant_app, GrantApp, GrantAppArgs)                                 \
  X(lock_record, LockRecord, TableRecordArgs)                          \
  X(unlock_record, UnlockRecord, TableRecordArgs)                      \
  X(catch_up, CatchUp, CatchUpArgs)                                    \
  X(enter_maintenance, EnterMaintenance, EnterMaintenanceArgs)         \
  X(leave_maintenance, LeaveMaintenance, NoArgs)                       \
  X(list_devices, ListDevices, NoArgs)                                 \
  X(revoke_device, RevokeDevice, RevokeDeviceArgs)                     \
  X(record_history, RecordHistory, TableRecordArgs)                    \
  X(table_history, TableHistory, TableHistoryArgs)                     \
  X(sign_ins, SignIns, SignInsArgs)                                    \
  X(list_message_tables, ListMessageTables, NoArgs)                    \
  X(set_up_messages, SetUpMessages, SetUpMessagesArgs)                 \
  X(read_messages, ReadMessages, MessageFilesArgs)                     \
  X(add_messages, AddMessages, MessageFilesArgs)                       \
  X(read_original, ReadOriginal, ReadOriginalArgs)

}  // namespace velk::core
