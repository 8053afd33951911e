// The text of a reply to a desk, with an answer too large for one frame replaced by a refusal.
#pragma once

#include <string>

#include "core/protocol/wire.hpp"

namespace velk::net {

// An answer over the frame limit would end the connection when written; the desk is told it was
// too large, under the same number, and the connection stays.
std::string reply_text(const core::protocol::Reply& reply);

}  // namespace velk::net
