// Setting up message tables: a new table, an adopted one, or a change of an existing set-up.
#pragma once

#include <string>
#include <string_view>

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/schema/fields/new_field.hpp"

namespace velk::core::engine {

velk::Expected<void, CommandError> set_up_message_table(Engine& engine, const Caller& caller,
                                                        const MessageSetup& setup);

// The ident of a field of that display name and a fitting kind, made through add_field when the
// table has none.
velk::Expected<std::string, CommandError> ensure_message_field(Engine& engine, const Caller& caller,
                                                               std::string_view table, std::string_view name,
                                                               const FieldType& type);

// In one transaction: the message table's grants copied from its customer table, then every
// message table's grants aligned.
velk::Expected<void, CommandError> give_message_table_permissions(Engine& engine, const MessageTable& definition);

// Appends the Messages panel to the customer table's form of exactly that name.
velk::Expected<void, CommandError> put_messages_on_form(Engine& engine, const MessageTable& definition,
                                                        std::string_view form);

// The set-up of a table that must be a message table: messages.notMessages otherwise.
velk::Expected<MessageTable, CommandError> require_message_setup(Engine& engine, std::string_view table);

NewField new_message_field(std::string name, FieldType type);

}  // namespace velk::core::engine
