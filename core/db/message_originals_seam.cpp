// A stand-in for the one-time upgrade of message tables at opening.
#include "core/db/message_originals_seam.hpp"

namespace velk::core {

void retire_message_originals(const Database&) {}

}  // namespace velk::core
