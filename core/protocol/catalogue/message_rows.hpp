// The commands of the message tables: setting them up and reading messages into them, one row each, in the
// columns core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file that names one of
// these kinds includes this list, not the whole catalogue, so that a command added to another area does not
// compile it again.
#pragma once

#include "core/mail/records/message_reading_args.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_MESSAGE_COMMANDS(X) \
  X(list_message_tables, 104, ListMessageTables, NoArgs, message_tables, open_read, none, v1_7_5, none, none, none, none, call(messageTables), handle_list_message_tables) \
  X(set_up_messages, 105, SetUpMessages, SetUpMessagesArgs, message_tables, schema_change, schema_changed, v1_7_5, none, none, none, none, call(setUpMessages, setup), handle_set_up_messages) \
  X(read_messages, 106, ReadMessages, MessageFilesArgs, messages_read, table_change, none, v1_7_5, none, none, none, none, none, handle_read_messages) \
  X(add_messages, 107, AddMessages, MessageFilesArgs, messages_read, table_change, none, v1_7_5, none, none, none, none, none, handle_add_messages) \
  X(read_original, 108, ReadOriginal, ReadOriginalArgs, original, table_read, none, v1_7_5, none, none, none, none, none, handle_read_original)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_MESSAGE_COMMANDS)
}  // namespace velk::core::protocol
