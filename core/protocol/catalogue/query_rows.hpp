// The commands of queries and the pins of queries, one row each, in the columns
// core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file that names one of these kinds
// includes this list, not the whole catalogue, so that a command added to another area does not compile it
// again.
#pragma once

#include "core/protocol/command_kind.hpp"
#include "core/query/query_args.hpp"

// clang-format off
#define VELK_QUERY_COMMANDS(X) \
  X(list_queries, 66, ListQueries, NoArgs, queries, open_read, none, v1_4_1, none, none, none, none, call(queries), handle_list_queries) \
  X(save_query, 67, SaveQuery, SaveQueryArgs, done, table_change, none, v1_4_1, none, none, none, query, call(saveQuery, name, query, rename_from = null), handle_save_query) \
  X(delete_query, 68, DeleteQuery, QueryNameArgs, done, open_write, none, v1_4_1, none, none, none, none, call(deleteQuery, name), handle_delete_query) \
  X(query_usage, 69, QueryUsage, QueryNameArgs, query_usage, open_read, none, v1_4_1, none, none, none, none, none, handle_query_usage) \
  X(pin_query, 70, PinQuery, QueryNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(pinQuery, name), handle_pin_query) \
  X(unpin_query, 71, UnpinQuery, QueryNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(unpinQuery, name), handle_unpin_query) \
  X(run_query, 62, RunQuery, RunQueryArgs, tabulated, table_read, none, v1_4_1, none, none, run, query, call(runQuery, query), handle_run_query)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_QUERY_COMMANDS)
}  // namespace velk::core::protocol
