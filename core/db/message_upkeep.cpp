// The upkeep of message tables at opening, which has nothing to do in this version.
#include "core/db/message_upkeep.hpp"

namespace velk::core {

// No version of this program has made _sys_messages, _sys_message_files or
// _sys_message_originals, so no file it opens holds a message table to upgrade.
void retire_message_originals(const Database&) {}

}  // namespace velk::core
