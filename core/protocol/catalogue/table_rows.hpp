// The commands of tables: listing, describing, creating, dropping, renaming and filing them, their numbering and
// sort indexes, one row each, in the columns core/protocol/command_columns.hpp names;
// core/protocol/command_catalogue.hpp joins every area's rows. A file that names one of these kinds includes this
// list, not the whole catalogue, so that a command added to another area does not compile it again.
#pragma once

#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/schema/fields/field_args.hpp"
#include "core/schema/tables/table_args.hpp"
#include "core/variable/numbering.hpp"

// clang-format off
#define VELK_TABLE_COMMANDS(X) \
  VELK_COMMAND(X, list_tables, number(4), variant(ListTables), args(NoArgs), \
               answer(tables), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(tables)), handler(handle_list_tables)) \
  VELK_COMMAND(X, describe_table, number(5), variant(DescribeTable), args(TableArgs), \
               answer(table), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(table, table)), handler(handle_describe_table)) \
  VELK_COMMAND(X, create_table, number(6), variant(CreateTable), args(CreateTableArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(createTable, display_name, fields)), handler(handle_create_table)) \
  VELK_COMMAND(X, drop_table, number(22), variant(DropTable), args(TableArgs), \
               answer(done), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(dropTable, table)), handler(handle_drop_table)) \
  VELK_COMMAND(X, rename_table, number(23), variant(RenameTable), args(RenameTableArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(renameTable, table, display_name)), handler(handle_rename_table)) \
  VELK_COMMAND(X, set_table_folder, number(24), variant(SetTableFolder), args(SetTableFolderArgs), \
               answer(table), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(setTableFolder, table, folder = null)), handler(handle_set_table_folder)) \
  VELK_COMMAND(X, check_numbering, number(20), variant(CheckNumbering), args(CheckNumberingArgs), \
               answer(numbering), rights(schema_change), notice(none), since(v1_7_4), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(checkNumbering, table, field, counts)), handler(handle_check_numbering)) \
  VELK_COMMAND(X, number_records, number(21), variant(NumberRecords), args(TableFieldArgs), \
               answer(numbered), rights(schema_change), notice(none), since(v1_7_4), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_number_records)) \
  VELK_COMMAND(X, ensure_sort_index, number(79), variant(EnsureSortIndex), args(TableFieldArgs), \
               answer(done), rights(schema_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(ensureSortIndex, table, field)), handler(handle_ensure_sort_index))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_TABLE_COMMANDS)
}  // namespace velk::core::protocol
