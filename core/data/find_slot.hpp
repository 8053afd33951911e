// The find that the reading, export and fill requests carry.
#pragma once

namespace velk::core {

// The find records arrive with their own area; until then these requests travel only without a
// find (null or absent), and a find object is refused on reading. When `Find` lands, this alias
// becomes an include of its header.
struct PendingFind {
  bool operator==(const PendingFind&) const = default;
};
using Find = PendingFind;

}  // namespace velk::core
