// The commands of tables: listing, describing, creating, dropping, renaming and filing them, their numbering
// and sort indexes, one row each, in the columns core/protocol/command_catalogue.hpp tells; it joins every
// area's rows. A file that names one of these kinds includes this list, not the whole catalogue, so that a
// command added to another area does not compile it again.
#pragma once

#include "core/protocol/command_kind.hpp"
#include "core/schema/fields/field_args.hpp"
#include "core/schema/tables/table_args.hpp"
#include "core/variable/numbering.hpp"

// clang-format off
#define VELK_TABLE_COMMANDS(X) \
  X(list_tables, 4, ListTables, NoArgs, tables, open_read, none, v1_4_1, none, none, none, none, call(tables), handle_list_tables) \
  X(describe_table, 5, DescribeTable, TableArgs, table, table_read, none, v1_4_1, none, none, none, none, call(table, table), handle_describe_table) \
  X(create_table, 6, CreateTable, CreateTableArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(createTable, display_name, fields), handle_create_table) \
  X(drop_table, 22, DropTable, TableArgs, done, schema_change, schema_changed, v1_4_1, none, none, none, none, call(dropTable, table), handle_drop_table) \
  X(rename_table, 23, RenameTable, RenameTableArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(renameTable, table, display_name), handle_rename_table) \
  X(set_table_folder, 24, SetTableFolder, SetTableFolderArgs, table, schema_change, schema_changed, v1_4_1, none, none, none, none, call(setTableFolder, table, folder = null), handle_set_table_folder) \
  X(check_numbering, 20, CheckNumbering, CheckNumberingArgs, numbering, schema_change, none, v1_7_4, none, none, none, none, call(checkNumbering, table, field, counts), handle_check_numbering) \
  X(number_records, 21, NumberRecords, TableFieldArgs, numbered, schema_change, none, v1_7_4, none, none, none, none, none, handle_number_records) \
  X(ensure_sort_index, 79, EnsureSortIndex, TableFieldArgs, done, schema_change, none, v1_4_1, none, none, none, none, call(ensureSortIndex, table, field), handle_ensure_sort_index)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_TABLE_COMMANDS)
}  // namespace velk::core::protocol
