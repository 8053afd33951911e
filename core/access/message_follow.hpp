// How a message table's permissions and sight follow its customer table: the follow marker in a
// row filter, copying and aligning the grants, and narrowing the sight to the customers one sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/sight.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::access {

// The row filter that stands for "this role's messages follow a customer table it cannot read
// whole". It compares two different texts, so a program that applies it as a plain filter shows
// no message; this one takes it off before applying a filter.
inline constexpr std::string_view message_follow_marker = R"("messages follow their customer" = "from 1.7.5")";

// Whether the file holds a table of this name; the message metadata tables are made on first use.
velk::Expected<bool, CoreError> meta_table_exists(const Connection& db, std::string_view name);

// The row filter that follows the customer table and keeps the own filter (trimmed) inside it.
std::string join_message_filter(const std::optional<std::string>& own);

struct SplitFilter {
  bool follows = false;
  std::optional<std::string> own;
  bool operator==(const SplitFilter&) const = default;
};

// The inverse of join_message_filter; any other text is an own filter that does not follow.
SplitFilter split_message_filter(std::string_view filter);

// What the rights and the sight need of a stored message set-up.
struct MessageFollow {
  std::string table;
  std::string customers;
  std::string relationship;
  bool operator==(const MessageFollow&) const = default;
};

// The set-up stored for the table whose customer table still exists; none without one, or when
// the stored definition does not read.
velk::Expected<std::optional<MessageFollow>, CoreError> message_follow_of(const Connection& db, std::string_view table);

// The set-ups whose message table and customer table both exist, in the order they were made.
velk::Expected<std::vector<MessageFollow>, CoreError> live_message_follows(const Connection& db);

// Replaces the message table's grants by ones derived from the customer table's.
velk::Expected<void, CoreError> copy_customer_permissions(const Connection& db, std::string_view customers,
                                                          std::string_view table);

// Narrows every live message table's grants to what its customer table allows; opens no
// transaction of its own.
velk::Expected<void, CoreError> align_message_permissions(const Connection& db);

// Adds to the sight of a message table the condition that keeps only the messages of customer
// records inside the user's sight of the customer table (worked out at the same depth), and hides
// its address parts where the addresses they were matched by are out of that sight.
velk::Expected<void, CoreError> narrow_to_customer_sight(const Connection& db, std::int64_t user_id,
                                                         const MessageFollow& setup, Sight& sight,
                                                         const SightReaders& readers, unsigned depth);

}  // namespace velk::core::access
