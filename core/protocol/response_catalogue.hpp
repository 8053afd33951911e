// The catalogue of engine answers: one row per answer kind, in declaration order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/data/history/history.hpp"
#include "core/data/reading/read_answers.hpp"
#include "core/data/reading/row.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/design/app.hpp"
#include "core/design/form.hpp"
#include "core/design/grid.hpp"
#include "core/design/style.hpp"
#include "core/find/saved_find.hpp"
#include "core/macro/macro.hpp"
#include "core/mail/records/message_reading_args.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/people/account_records.hpp"
#include "core/people/grant_records.hpp"
#include "core/people/sign_in_records.hpp"
#include "core/protocol/answer_records.hpp"
#include "core/protocol/engine_state.hpp"
#include "core/query/query.hpp"
#include "core/query/query_run.hpp"
#include "core/relate/related.hpp"
#include "core/report/report.hpp"
#include "core/report/report_answers.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/schema/formulas/formula_meaning_record.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/schema_change/type_change.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"
#include "core/variable/numbering.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::protocol {

using RecordIds = std::vector<std::int64_t>;
using TableSummaries = std::vector<TableSummary>;
using ChoiceValues = std::vector<Value>;
using Users = std::vector<User>;
using Roles = std::vector<Role>;
using Devices = std::vector<Device>;
using SavedFinds = std::vector<SavedFind>;
using SavedForms = std::vector<SavedForm>;
using SavedGrids = std::vector<SavedGrid>;
using Variables = std::vector<Variable>;
using SavedMacros = std::vector<SavedMacro>;
using RelatedList = std::vector<Related>;
using Apps = std::vector<App>;
using SavedReports = std::vector<SavedReport>;
using SavedStyles = std::vector<SavedStyle>;
using SavedQueries = std::vector<SavedQuery>;
using MessagesRead = std::vector<MessageRead>;

// X(name, Variant, Data): the wire name, the variant name used in refusal texts, and the data.
// clang-format off
#define VELK_RESPONSE_CATALOGUE(X)                 \
  X(pong, Pong, Pong)                              \
  X(database, Database, DatabaseInfo)              \
  X(tables, Tables, TableSummaries)                \
  X(table, Table, TableDef)                        \
  X(rows, Rows, RowPage)                           \
  X(ids, Ids, RecordIds)                           \
  X(records, Records, Records)                     \
  X(located, Located, Located)                     \
  X(committed, Committed, CommitOutcome)           \
  X(filled, Filled, Filled)                        \
  X(numbering, Numbering, NumberingCheck)          \
  X(numbered, Numbered, Numbered)                  \
  X(usage, Usage, FieldUsage)                      \
  X(find_usage, FindUsage, FindUsage)              \
  X(choices, Choices, ChoiceValues)                \
  X(query_usage, QueryUsage, QueryUsage)           \
  X(conversion, Conversion, TypeChange)            \
  X(formula, Formula, FormulaMeaning)              \
  X(users, Users, Users)                           \
  X(roles, Roles, Roles)                           \
  X(role, Role, RoleDef)                           \
  X(user_id, UserId, std::int64_t)                 \
  X(lock, Lock, Lock)                              \
  X(devices, Devices, Devices)                     \
  X(finds, Finds, SavedFinds)                      \
  X(forms, Forms, SavedForms)                      \
  X(form, Form, Form)                              \
  X(grids, Grids, SavedGrids)                      \
  X(grid, Grid, Grid)                              \
  X(grid_deleted, GridDeleted, GridDeleted)        \
  X(variables, Variables, Variables)               \
  X(variable, Variable, Variable)                  \
  X(variable_usage, VariableUsage, VariableUsage)  \
  X(macros, Macros, SavedMacros)                   \
  X(macro, Macro, Macro)                           \
  X(macro_usage, MacroUsage, MacroUsage)           \
  X(relationships, Relationships, RelatedList)     \
  X(relationship, Relationship, Related)           \
  X(apps, Apps, Apps)                              \
  X(reports, Reports, SavedReports)                \
  X(styles, Styles, SavedStyles)                   \
  X(tabulated, Tabulated, QueryRun)                \
  X(pins, Pins, PinBoard)                          \
  X(queries, Queries, SavedQueries)                \
  X(style, Style, Style)                           \
  X(report, Report, Report)                        \
  X(ran, Ran, RunReport)                           \
  X(exported, Exported, Exported)                  \
  X(csv_text, CsvText, CsvText)                    \
  X(news, News, News)                              \
  X(maintenance, Maintenance, MaintenanceState)    \
  X(history, History, History)                     \
  X(sign_ins, SignIns, SignIns)                    \
  X(message_tables, MessageTables, MessageTables)  \
  X(messages_read, MessagesRead, MessagesRead)     \
  X(original, Original, Original)                  \
  X(done, Done, NoData)                            \
  X(request_state, RequestState, RequestState)
// clang-format on

}  // namespace velk::core::protocol
