// The catalogue of engine requests: one row per command kind, in wire order.
#pragma once

#include "core/data/edit_args.hpp"
#include "core/data/read_args.hpp"
#include "core/json/json.hpp"
#include "core/people/password_args.hpp"
#include "core/people/people_args.hpp"
#include "core/protocol/pending.hpp"
#include "core/schema/database_args.hpp"
#include "core/schema/field_args.hpp"
#include "core/schema/table_args.hpp"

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
// argument record. A row's position is the kind's index. Rows with PendingArgs wait for the
// record named in their comment.
#define VELK_COMMAND_CATALOGUE(X)                                                  \
  X(ping, Ping, PingArgs)                                                          \
  X(describe_database, DescribeDatabase, NoArgs)                                   \
  X(rename_database, RenameDatabase, RenameDatabaseArgs)                           \
  X(set_share_on_open, SetShareOnOpen, SetShareOnOpenArgs)                         \
  X(list_tables, ListTables, NoArgs)                                               \
  X(describe_table, DescribeTable, TableArgs)                                      \
  X(create_table, CreateTable, CreateTableArgs)                                    \
  X(add_field, AddField, AddFieldArgs)                                             \
  X(drop_field, DropField, TableFieldArgs)                                         \
  X(check_formula, CheckFormula, CheckFormulaArgs)                                 \
  X(add_unique_together, AddUniqueTogether, TableFieldsArgs)                       \
  X(drop_unique_together, DropUniqueTogether, TableFieldsArgs)                     \
  X(set_field_unique, SetFieldUnique, TableFieldArgs)                              \
  X(clear_field_unique, ClearFieldUnique, TableFieldArgs)                          \
  X(set_field_required, SetFieldRequired, SetFieldRequiredArgs)                    \
  X(set_field_rules, SetFieldRules, SetFieldRulesArgs)                             \
  X(list_choices, ListChoices, TableFieldArgs)                                     \
  X(set_field_formatting, SetFieldFormatting, SetFieldFormattingArgs)              \
  X(set_field_shown, SetFieldShown, SetFieldShownArgs)                             \
  X(set_field_default, SetFieldDefault, SetFieldDefaultArgs)                       \
  X(check_numbering, CheckNumbering, PendingArgs) /* numbering: table, field, Counter */ \
  X(number_records, NumberRecords, TableFieldArgs)                                 \
  X(drop_table, DropTable, TableArgs)                                              \
  X(rename_table, RenameTable, RenameTableArgs)                                    \
  X(set_table_folder, SetTableFolder, SetTableFolderArgs)                          \
  X(list_apps, ListApps, NoArgs)                                                   \
  X(save_app, SaveApp, PendingArgs)                /* App */                       \
  X(delete_app, DeleteApp, PendingArgs)            /* app name */                  \
  X(reorder_apps, ReorderApps, PendingArgs)        /* app names */                 \
  X(rename_field, RenameField, RenameFieldArgs)                                    \
  X(field_usage, FieldUsage, TableFieldArgs)                                       \
  X(reorder_fields, ReorderFields, TableFieldsArgs)                                \
  X(check_field_type, CheckFieldType, FieldTypeChangeArgs)                         \
  X(change_field_type, ChangeFieldType, FieldTypeChangeArgs)                       \
  X(export_csv, ExportCsv, ExportCsvArgs)                                          \
  X(export_csv_text, ExportCsvText, ExportCsvTextArgs)                             \
  X(query_rows, QueryRows, QueryRowsArgs)                                          \
  X(found_ids, FoundIds, FoundIdsArgs)                                             \
  X(read_records, ReadRecords, TableIdsArgs)                                       \
  X(locate_record, LocateRecord, LocateRecordArgs)                                 \
  X(list_finds, ListFinds, PendingArgs)            /* find names of a table */     \
  X(save_find, SaveFind, PendingArgs)              /* Find */                      \
  X(delete_find, DeleteFind, PendingArgs)                                          \
  X(find_usage, FindUsage, PendingArgs)                                            \
  X(list_forms, ListForms, PendingArgs)            /* forms */                     \
  X(save_form, SaveForm, PendingArgs)              /* Form */                      \
  X(delete_form, DeleteForm, PendingArgs)                                          \
  X(list_grids, ListGrids, PendingArgs)            /* grids */                     \
  X(save_grid, SaveGrid, PendingArgs)              /* Grid */                      \
  X(delete_grid, DeleteGrid, PendingArgs)                                          \
  X(list_variables, ListVariables, PendingArgs)    /* variables */                 \
  X(save_variable, SaveVariable, PendingArgs)                                      \
  X(delete_variable, DeleteVariable, PendingArgs)                                  \
  X(variable_usage, VariableUsage, PendingArgs)                                    \
  X(list_macros, ListMacros, PendingArgs)          /* macros */                    \
  X(save_macro, SaveMacro, PendingArgs)            /* Macro */                     \
  X(delete_macro, DeleteMacro, PendingArgs)                                        \
  X(macro_usage, MacroUsage, PendingArgs)                                          \
  X(list_reports, ListReports, NoArgs)                                             \
  X(save_report, SaveReport, PendingArgs)          /* Report */                    \
  X(delete_report, DeleteReport, PendingArgs)                                      \
  X(run_report, RunReport, PendingArgs)            /* Report, Value answers, Find */ \
  X(run_query, RunQuery, PendingArgs)              /* Query */                     \
  X(list_pins, ListPins, NoArgs)                                                   \
  X(pin_report, PinReport, PendingArgs)            /* report name */               \
  X(unpin_report, UnpinReport, PendingArgs)                                        \
  X(list_queries, ListQueries, NoArgs)                                             \
  X(save_query, SaveQuery, PendingArgs)            /* Query */                     \
  X(delete_query, DeleteQuery, PendingArgs)                                        \
  X(query_usage, QueryUsage, PendingArgs)                                          \
  X(pin_query, PinQuery, PendingArgs)                                              \
  X(unpin_query, UnpinQuery, PendingArgs)                                          \
  X(list_styles, ListStyles, NoArgs)                                               \
  X(save_style, SaveStyle, PendingArgs)            /* Style */                     \
  X(delete_style, DeleteStyle, PendingArgs)                                        \
  X(list_relationships, ListRelationships, NoArgs)                                 \
  X(save_relationship, SaveRelationship, PendingArgs) /* Relationship */           \
  X(delete_relationship, DeleteRelationship, PendingArgs)                          \
  X(related_rows, RelatedRows, RelatedRowsArgs)                                    \
  X(ensure_sort_index, EnsureSortIndex, TableFieldArgs)                            \
  X(commit_edit, CommitEdit, CommitEditArgs)                                       \
  X(restore_deleted, RestoreDeleted, TableIdsArgs)                                 \
  X(fill_field, FillField, FillFieldArgs)                                          \
  X(list_users, ListUsers, NoArgs)                                                 \
  X(create_user, CreateUser, CreateUserArgs)                                       \
  X(set_password, SetPassword, SetPasswordArgs)                                    \
  X(set_own_password, SetOwnPassword, SetOwnPasswordArgs)                          \
  X(set_user_active, SetUserActive, PendingArgs)   /* accounts */                  \
  X(set_user_role, SetUserRole, PendingArgs)                                       \
  X(delete_user, DeleteUser, PendingArgs)                                          \
  X(list_roles, ListRoles, NoArgs)                                                 \
  X(describe_role, DescribeRole, PendingArgs)      /* roles and grants */          \
  X(grant, Grant, PendingArgs)                     /* TablePermissions, FieldAccess */ \
  X(grant_app, GrantApp, PendingArgs)                                              \
  X(lock_record, LockRecord, TableRecordArgs)                                      \
  X(unlock_record, UnlockRecord, TableRecordArgs)                                  \
  X(catch_up, CatchUp, CatchUpArgs)                                                \
  X(enter_maintenance, EnterMaintenance, EnterMaintenanceArgs)                     \
  X(leave_maintenance, LeaveMaintenance, NoArgs)                                   \
  X(list_devices, ListDevices, NoArgs)                                             \
  X(revoke_device, RevokeDevice, PendingArgs)      /* devices */                   \
  X(record_history, RecordHistory, TableRecordArgs)                                \
  X(table_history, TableHistory, TableHistoryArgs)                                 \
  X(sign_ins, SignIns, PendingArgs)                /* sign-in log */               \
  X(list_message_tables, ListMessageTables, NoArgs)                                \
  X(set_up_messages, SetUpMessages, PendingArgs)   /* MessageSetup */              \
  X(read_messages, ReadMessages, PendingArgs)      /* MessageFile */               \
  X(add_messages, AddMessages, PendingArgs)                                        \
  X(read_original, ReadOriginal, PendingArgs)      /* mail originals */

}  // namespace velk::core
