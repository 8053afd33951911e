// The commands of the message tables: setting them up and reading messages into them, one row each, in the columns
// core/protocol/command_columns.hpp names; core/protocol/command_catalogue.hpp joins every area's rows. A file that
// names one of these kinds includes this list, not the whole catalogue, so that a command added to another area
// does not compile it again.
#pragma once

#include "core/mail/records/message_reading_args.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_MESSAGE_COMMANDS(X) \
  VELK_COMMAND(X, list_message_tables, number(104), variant(ListMessageTables), args(NoArgs), \
               answer(message_tables), rights(open_read), notice(none), since(v1_7_5), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(messageTables)), handler(handle_list_message_tables)) \
  VELK_COMMAND(X, set_up_messages, number(105), variant(SetUpMessages), args(SetUpMessagesArgs), \
               answer(message_tables), rights(schema_change), notice(schema_changed), since(v1_7_5), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(setUpMessages, setup)), handler(handle_set_up_messages)) \
  VELK_COMMAND(X, read_messages, number(106), variant(ReadMessages), args(MessageFilesArgs), \
               answer(messages_read), rights(table_change), notice(none), since(v1_7_5), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_read_messages)) \
  VELK_COMMAND(X, add_messages, number(107), variant(AddMessages), args(MessageFilesArgs), \
               answer(messages_read), rights(table_change), notice(none), since(v1_7_5), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_add_messages)) \
  VELK_COMMAND(X, read_original, number(108), variant(ReadOriginal), args(ReadOriginalArgs), \
               answer(original), rights(table_read), notice(none), since(v1_7_5), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_read_original))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_MESSAGE_COMMANDS)
}  // namespace velk::core::protocol
