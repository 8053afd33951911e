// The commands of saved finds, one row each, in the columns core/protocol/command_catalogue.hpp tells; it
// joins every area's rows. A file that names one of these kinds includes this list, not the whole catalogue,
// so that a command added to another area does not compile it again.
#pragma once

#include "core/find/find_args.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_FIND_COMMANDS(X) \
  X(list_finds, 40, ListFinds, ListFindsArgs, finds, table_read, none, v1_4_1, none, none, none, none, by_hand, handle_list_finds) \
  X(save_find, 41, SaveFind, SaveFindArgs, done, table_change, none, v1_4_1, again_if_visible, none, none, saved, call(saveFind, table, name, find, rename_from = null), handle_save_find) \
  X(delete_find, 42, DeleteFind, DeleteFindArgs, done, table_change, none, v1_4_1, none, none, none, none, call(deleteFind, table, name), handle_delete_find) \
  X(find_usage, 43, FindUsage, FindUsageArgs, find_usage, table_read, none, v1_4_1, none, none, none, none, call(findUsage, table, name), handle_find_usage)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_FIND_COMMANDS)
}  // namespace velk::core::protocol
