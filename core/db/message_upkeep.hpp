// The upkeep of message tables when a database file is opened for use.
#pragma once

#include "core/db/database.hpp"

namespace velk::core {

// Rewrites the message tables' setup once and drops _sys_message_originals; nothing on a
// read-only connection or when none of the message tables exists. Failures are dropped.
void retire_message_originals(const Database& db);

}  // namespace velk::core
