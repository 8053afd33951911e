// A stand-in for the one-time upgrade of message tables at opening, which mail owns; it keeps
// its final signature, so mail replaces only the definition in message_originals_seam.cpp.
#pragma once

#include "core/db/database.hpp"

namespace velk::core {

// Rewrites the message tables' setup once and drops _sys_message_originals; nothing on a
// read-only connection or when that table does not exist.
void retire_message_originals(const Database& db);

}  // namespace velk::core
