// The stored definitions of message tables in _sys_messages: reading, saving, and the display
// names their part fields had when last seen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/message_follow.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::mail {

// The stored definition of the table; none without one, or when its text does not read.
velk::Expected<std::optional<StoredMessageTable>, CoreError> read_message_definition(const Connection& db,
                                                                                     std::string_view table);

// Every definition that reads, in the order the tables were set up (then by ident).
velk::Expected<std::vector<StoredMessageTable>, CoreError> read_message_definitions(const Connection& db);

// Stores the set-up with the part names and join fields as found now; where they cannot be found,
// what was remembered stays.
velk::Expected<void, CoreError> save_message_definition(const Connection& db, const MessageTable& table);

std::optional<std::string> remembered_part_name(const Connection& db, std::string_view table, std::string_view part);

// The name under which a part's field is shown: its display name, else the remembered one, else
// the ident itself.
std::string part_field_name(const Connection& db, std::string_view table, std::string_view part,
                            std::string_view field);

// Saves again every definition whose existing part fields now carry another display name.
velk::Expected<void, CoreError> refresh_part_names(const Connection& db);

}  // namespace velk::core::mail
