// The commands of records: reading, finding, locating, changing, filling, exporting them and their history, one row
// each, in the columns core/protocol/command_columns.hpp names; core/protocol/command_catalogue.hpp joins every
// area's rows. A file that names one of these kinds includes this list, not the whole catalogue, so that a command
// added to another area does not compile it again.
#pragma once

#include "core/data/reading/read_args.hpp"
#include "core/data/writing/edit_args.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_RECORD_COMMANDS(X) \
  VELK_COMMAND(X, export_csv, number(34), variant(ExportCsv), args(ExportCsvArgs), \
               answer(exported), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(run), finds(find), \
               page(by_hand), handler(handle_export_csv)) \
  VELK_COMMAND(X, export_csv_text, number(35), variant(ExportCsvText), args(ExportCsvTextArgs), \
               answer(csv_text), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(run), finds(find), \
               page(by_hand), handler(handle_export_csv_text)) \
  VELK_COMMAND(X, query_rows, number(36), variant(QueryRows), args(QueryRowsArgs), \
               answer(rows), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(one(rows_at)), finds(find), \
               page(call(rows, table, sort, offset, limit, find = null, early = false)), handler(handle_query_rows)) \
  VELK_COMMAND(X, found_ids, number(37), variant(FoundIds), args(FoundIdsArgs), \
               answer(ids), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(one(found_ids_at)), finds(find), \
               page(call(foundIds, table, find, sort)), handler(handle_found_ids)) \
  VELK_COMMAND(X, read_records, number(38), variant(ReadRecords), args(TableIdsArgs), \
               answer(records), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(records, table, ids)), handler(handle_read_records)) \
  VELK_COMMAND(X, locate_record, number(39), variant(LocateRecord), args(LocateRecordArgs), \
               answer(located), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(one(located_at)), finds(find), \
               page(by_hand), handler(handle_locate_record)) \
  VELK_COMMAND(X, commit_edit, number(80), variant(CommitEdit), args(CommitEditArgs), \
               answer(committed), rights(table_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_commit_edit)) \
  VELK_COMMAND(X, restore_deleted, number(81), variant(RestoreDeleted), args(TableIdsArgs), \
               answer(committed), rights(table_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(restoreDeleted, table, ids)), handler(handle_restore_deleted)) \
  VELK_COMMAND(X, fill_field, number(82), variant(FillField), args(FillFieldArgs), \
               answer(filled), rights(table_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(find), \
               page(by_hand), handler(handle_fill_field)) \
  VELK_COMMAND(X, record_history, number(101), variant(RecordHistory), args(TableRecordArgs), \
               answer(history), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(recordHistory, table, id)), handler(handle_record_history)) \
  VELK_COMMAND(X, table_history, number(102), variant(TableHistory), args(TableHistoryArgs), \
               answer(history), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_table_history))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_RECORD_COMMANDS)
}  // namespace velk::core::protocol
