// The commands of queries and the pins of queries, one row each, in the columns core/protocol/command_columns.hpp
// names; core/protocol/command_catalogue.hpp joins every area's rows. A file that names one of these kinds includes
// this list, not the whole catalogue, so that a command added to another area does not compile it again.
#pragma once

#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/query/query_args.hpp"

// clang-format off
#define VELK_QUERY_COMMANDS(X) \
  VELK_COMMAND(X, list_queries, number(66), variant(ListQueries), args(NoArgs), \
               answer(queries), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(queries)), handler(handle_list_queries)) \
  VELK_COMMAND(X, save_query, number(67), variant(SaveQuery), args(SaveQueryArgs), \
               answer(done), rights(table_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(query), \
               page(call(saveQuery, name, query, rename_from = null)), handler(handle_save_query)) \
  VELK_COMMAND(X, delete_query, number(68), variant(DeleteQuery), args(QueryNameArgs), \
               answer(done), rights(open_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteQuery, name)), handler(handle_delete_query)) \
  VELK_COMMAND(X, query_usage, number(69), variant(QueryUsage), args(QueryNameArgs), \
               answer(query_usage), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_query_usage)) \
  VELK_COMMAND(X, pin_query, number(70), variant(PinQuery), args(QueryNameArgs), \
               answer(pins), rights(open_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(pinQuery, name)), handler(handle_pin_query)) \
  VELK_COMMAND(X, unpin_query, number(71), variant(UnpinQuery), args(QueryNameArgs), \
               answer(pins), rights(open_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(unpinQuery, name)), handler(handle_unpin_query)) \
  VELK_COMMAND(X, run_query, number(62), variant(RunQuery), args(RunQueryArgs), \
               answer(tabulated), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(run), finds(query), \
               page(call(runQuery, query)), handler(handle_run_query))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_QUERY_COMMANDS)
}  // namespace velk::core::protocol
