// What the listing of message tables shows of each set-up, the tables that could be adopted, and
// which set-ups use a field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::mail {

// The names of the parts whose fields are gone, then the join's name when it no longer holds.
velk::Expected<std::vector<std::string>, CoreError> missing_message_parts(const Connection& db,
                                                                          const MessageTable& setup);

// The set-up with "missing" and "kept_originals" as they are now.
velk::Expected<MessageTable, CoreError> complete_message_table(const Connection& db, MessageTable setup);

// Tables joined to a customer table by one field whose other stored fields are one timestamp and
// seven texts or memos, and that take part in no set-up.
velk::Expected<std::vector<Adoptable>, CoreError> adoptable_message_tables(const Connection& db);

// Each set-up that files a part into the field, takes addresses from it or labels with it.
velk::Expected<std::vector<MessagesUse>, CoreError> message_field_usage(const Connection& db, std::string_view table,
                                                                        std::string_view field);

}  // namespace velk::core::mail
