// The catalogue of engine answers: one row per answer kind, in declaration order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/data/history.hpp"
#include "core/data/read_answers.hpp"
#include "core/data/row.hpp"
#include "core/data/row_edit.hpp"
#include "core/protocol/answer_records.hpp"
#include "core/protocol/engine_state.hpp"
#include "core/protocol/pending.hpp"
#include "core/schema/field_usage.hpp"
#include "core/schema/formula_meaning.hpp"
#include "core/schema/table_def.hpp"
#include "core/schema/type_change.hpp"
#include "core/value/value.hpp"
#include "core/value/value_json.hpp"

namespace velk::core {

using RecordIds = std::vector<std::int64_t>;
using TableSummaries = std::vector<TableSummary>;
using ChoiceValues = std::vector<Value>;

// X(name, Variant, Data): the wire name, the variant name used in refusal texts, and the data.
// Rows with PendingData wait for the record named in their comment.
#define VELK_RESPONSE_CATALOGUE(X)                                          \
  X(pong, Pong, Pong)                                                       \
  X(database, Database, DatabaseInfo)                                       \
  X(tables, Tables, TableSummaries)                                         \
  X(table, Table, TableDef)                                                 \
  X(rows, Rows, RowPage)                                                    \
  X(ids, Ids, RecordIds)                                                    \
  X(records, Records, Records)                                              \
  X(located, Located, Located)                                              \
  X(committed, Committed, CommitOutcome)                                    \
  X(filled, Filled, Filled)                                                 \
  X(numbering, Numbering, PendingData)         /* NumberingCheck */         \
  X(numbered, Numbered, PendingData)           /* Numbered */               \
  X(usage, Usage, FieldUsage)                                               \
  X(find_usage, FindUsage, PendingData)        /* FindUsage */              \
  X(choices, Choices, ChoiceValues)                                         \
  X(query_usage, QueryUsage, PendingData)      /* QueryUsage */             \
  X(conversion, Conversion, TypeChange)                                     \
  X(formula, Formula, FormulaMeaning)                                       \
  X(users, Users, PendingData)                 /* User */                   \
  X(roles, Roles, PendingData)                 /* Role */                   \
  X(role, Role, PendingData)                   /* RoleDef */                \
  X(user_id, UserId, std::int64_t)                                          \
  X(lock, Lock, Lock)                                                       \
  X(devices, Devices, PendingData)             /* Device */                 \
  X(finds, Finds, PendingData)                 /* SavedFind */              \
  X(forms, Forms, PendingData)                 /* SavedForm */              \
  X(form, Form, PendingData)                   /* Form */                   \
  X(grids, Grids, PendingData)                 /* SavedGrid */              \
  X(grid, Grid, PendingData)                   /* Grid */                   \
  X(grid_deleted, GridDeleted, GridDeleted)                                 \
  X(variables, Variables, PendingData)         /* Variable */               \
  X(variable, Variable, PendingData)           /* Variable */               \
  X(variable_usage, VariableUsage, PendingData) /* VariableUsage */         \
  X(macros, Macros, PendingData)               /* SavedMacro */             \
  X(macro, Macro, PendingData)                 /* Macro */                  \
  X(macro_usage, MacroUsage, PendingData)      /* MacroUsage */             \
  X(relationships, Relationships, PendingData) /* Related */                \
  X(relationship, Relationship, PendingData)   /* Related */                \
  X(apps, Apps, PendingData)                   /* App */                    \
  X(reports, Reports, PendingData)             /* SavedReport */            \
  X(styles, Styles, PendingData)               /* SavedStyle */             \
  X(tabulated, Tabulated, PendingData)         /* QueryRun */               \
  X(pins, Pins, PendingData)                   /* PinBoard */               \
  X(queries, Queries, PendingData)             /* SavedQuery */             \
  X(style, Style, PendingData)                 /* Style */                  \
  X(report, Report, PendingData)               /* Report */                 \
  X(ran, Ran, PendingData)                     /* RunReport */              \
  X(exported, Exported, Exported)                                           \
  X(csv_text, CsvText, CsvText)                                             \
  X(news, News, News)                                                       \
  X(maintenance, Maintenance, MaintenanceState)                             \
  X(history, History, History)                                              \
  X(sign_ins, SignIns, PendingData)            /* SignIns */                \
  X(message_tables, MessageTables, PendingData) /* MessageTables */         \
  X(messages_read, MessagesRead, PendingData)  /* MessageRead */            \
  X(original, Original, PendingData)           /* Original */               \
  X(done, Done, NoData)

}  // namespace velk::core
