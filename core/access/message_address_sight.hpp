// A message table's address parts held back from a user who does not see every address its
// messages were matched by: hiding the customers' e-mail field would tell nothing if the From of
// each message filed by it still showed the address.
#pragma once

#include <cstdint>

#include "core/access/message_follow.hpp"
#include "core/access/sight.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::access {

// Adds the message table's From, To, Cc and Message-ID fields to `sight.hidden` when any place
// the set-up takes addresses from is out of the user's sight: a field of the customers that
// `customer_sight` hides, or a related table the user cannot read, reads only some records of,
// or whose address field is hidden. `depth` is that of the message table's own sight.
velk::Expected<void, CoreError> hide_unseen_addresses(const Connection& db, std::int64_t user_id,
                                                      const MessageFollow& setup, const Sight& customer_sight,
                                                      Sight& sight, const SightReaders& readers, unsigned depth);

}  // namespace velk::core::access
