// The upkeep of message tables when a database file is opened for use.
#pragma once

#include "core/db/files/database.hpp"

namespace velk::core::mail {

// In one transaction: message grants aligned with their customer tables, remembered part names
// refreshed, stray kept files tidied and the earlier originals table dropped. Nothing on a
// read-only connection or in a file that never had a message table; a failure rolls it all back
// and never stops the opening.
void retire_message_originals(const Database& db);

}  // namespace velk::core::mail
