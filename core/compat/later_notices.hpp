// The notices a desk of an earlier release cannot read, left out of its news.
#pragma once

#include "core/compat/desk_version.hpp"
#include "core/protocol/engine_state.hpp"

namespace velk::core::compat {

// The release that brought each kind of notice: a desk's reader refuses a whole answer over one
// kind it does not know, so a desk before it is never sent one.
DeskVersion notice_since(const Notice& notice);

// Drops from the news every notice later than the desk's release.
void drop_later_notices(News& news, DeskVersion desk);

}  // namespace velk::core::compat
