// The commands of records: reading, finding, locating, changing, filling, exporting them and their history,
// one row each, in the columns core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file
// that names one of these kinds includes this list, not the whole catalogue, so that a command added to
// another area does not compile it again.
#pragma once

#include "core/data/reading/read_args.hpp"
#include "core/data/writing/edit_args.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_RECORD_COMMANDS(X) \
  X(export_csv, 34, ExportCsv, ExportCsvArgs, exported, table_read, none, v1_4_1, none, none, run, find, by_hand, handle_export_csv) \
  X(export_csv_text, 35, ExportCsvText, ExportCsvTextArgs, csv_text, table_read, none, v1_4_1, none, none, run, find, by_hand, handle_export_csv_text) \
  X(query_rows, 36, QueryRows, QueryRowsArgs, rows, table_read, none, v1_4_1, none, none, one(rows_at), find, call(rows, table, sort, offset, limit, find = null, early = false), handle_query_rows) \
  X(found_ids, 37, FoundIds, FoundIdsArgs, ids, table_read, none, v1_4_1, none, none, one(found_ids_at), find, call(foundIds, table, find, sort), handle_found_ids) \
  X(read_records, 38, ReadRecords, TableIdsArgs, records, table_read, none, v1_4_1, none, none, none, none, call(records, table, ids), handle_read_records) \
  X(locate_record, 39, LocateRecord, LocateRecordArgs, located, table_read, none, v1_4_1, none, none, one(located_at), find, by_hand, handle_locate_record) \
  X(commit_edit, 80, CommitEdit, CommitEditArgs, committed, table_change, none, v1_4_1, none, none, none, none, by_hand, handle_commit_edit) \
  X(restore_deleted, 81, RestoreDeleted, TableIdsArgs, committed, table_change, none, v1_4_1, none, none, none, none, call(restoreDeleted, table, ids), handle_restore_deleted) \
  X(fill_field, 82, FillField, FillFieldArgs, filled, table_change, none, v1_4_1, none, none, none, find, by_hand, handle_fill_field) \
  X(record_history, 101, RecordHistory, TableRecordArgs, history, table_read, none, v1_4_1, none, none, none, none, call(recordHistory, table, id), handle_record_history) \
  X(table_history, 102, TableHistory, TableHistoryArgs, history, table_read, none, v1_4_1, none, none, none, none, none, handle_table_history)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_RECORD_COMMANDS)
}  // namespace velk::core::protocol
