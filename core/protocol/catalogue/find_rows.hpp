// The commands of saved finds, one row each, in the columns core/protocol/command_columns.hpp names;
// core/protocol/command_catalogue.hpp joins every area's rows. A file that names one of these kinds includes this
// list, not the whole catalogue, so that a command added to another area does not compile it again.
#pragma once

#include "core/find/find_args.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_FIND_COMMANDS(X) \
  VELK_COMMAND(X, list_finds, number(40), variant(ListFinds), args(ListFindsArgs), \
               answer(finds), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_list_finds)) \
  VELK_COMMAND(X, save_find, number(41), variant(SaveFind), args(SaveFindArgs), \
               answer(done), rights(table_change), notice(none), since(v1_4_1), \
               desk(again_if_visible), formula(none), snapshot(none), finds(saved), \
               page(call(saveFind, table, name, find, rename_from = null)), handler(handle_save_find)) \
  VELK_COMMAND(X, delete_find, number(42), variant(DeleteFind), args(DeleteFindArgs), \
               answer(done), rights(table_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteFind, table, name)), handler(handle_delete_find)) \
  VELK_COMMAND(X, find_usage, number(43), variant(FindUsage), args(FindUsageArgs), \
               answer(find_usage), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(findUsage, table, name)), handler(handle_find_usage))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_FIND_COMMANDS)
}  // namespace velk::core::protocol
