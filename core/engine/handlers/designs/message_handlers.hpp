// The handlers of the message-table commands.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/mail/records/message_reading_records.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_message_tables(Engine&, const Caller&, const Command&);
Answer handle_set_up_messages(Engine&, const Caller&, const Command&);
Answer handle_read_original(Engine&, const Caller&, const Command&);

// The kept original of one message record, for a caller who may see all of it.
velk::Expected<Original, CommandError> open_message_original(Engine& engine, const Caller& caller,
                                                             std::string_view table, std::int64_t id);

// messages.noOriginal: the set-up keeps no originals, or none was kept for the record.
CommandError no_original_error();

// Every message table the caller may read, the adoptable tables and whether they may set one up.
velk::Expected<MessageTables, CommandError> list_message_table_setups(Engine& engine, const Caller& caller);

}  // namespace velk::core::engine
