// Checks of a message-table set-up against the schema as it is now; they only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/relate/relationship.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::mail {

// The display name of a table, or its ident when its definition does not load.
std::string message_table_name(const Connection& db, std::string_view table);

// The join's field lists, customer side first; messages.joinGone or messages.joinMoved otherwise.
velk::Expected<JoinedFields, CoreError> check_message_join(const Connection& db, const MessageTable& setup);

// Every part field is a field of the message table (messages.fieldGone), and the join holds.
velk::Expected<void, CoreError> check_message_table(const Connection& db, const MessageTable& setup);

// At least one address source, each naming a field that is there; the label field too.
velk::Expected<void, CoreError> check_address_sources(const Connection& db, const TableDef& customers,
                                                      const std::vector<AddressSource>& sources,
                                                      const std::optional<std::string>& label);

// No two customer records share a non-blank key (messages.keyRepeats); "_id" passes at once.
velk::Expected<void, CoreError> check_key_unique(const Connection& db, const TableDef& customers,
                                                 const std::vector<std::string>& keys);

CoreError field_gone_error(std::string_view table, std::string_view field, std::string_view customers);
CoreError join_gone_error(std::string_view table, std::string_view join, std::string_view customers);
CoreError join_moved_error(std::string_view table, std::string_view join, std::string_view customers);

// The set-ups whose message table and customer table both exist, in the order they were made.
velk::Expected<std::vector<MessageTable>, CoreError> live_message_setups(const Connection& db);

// The stored set-up of the table whose customer table still exists, or none.
velk::Expected<std::optional<MessageTable>, CoreError> message_setup_of(const Connection& db, std::string_view table);

// The live set-up whose customer table is this one, or none.
velk::Expected<std::optional<MessageTable>, CoreError> setup_for_customers(const Connection& db,
                                                                           std::string_view customers);

// The join's field lists as the stored definition last found them, or none.
velk::Expected<std::optional<JoinedFields>, CoreError> joined_fields_of(const Connection& db, std::string_view table);

// The side whose table is `table` (from tried first) and the other side; none when on neither.
std::optional<std::pair<Side, Side>> relationship_sides_from(const Relationship& relationship, std::string_view table);

}  // namespace velk::core::mail
