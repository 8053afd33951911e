// The checks a find passes before it runs for a caller: no search by a field the caller's role
// hides, and every relationship it goes through joins the table and leads to a table the caller
// may read; with the caller's sight of each table it reaches.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/access/caller.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/state/read_place.hpp"
#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// Refuses the first criterion (without a relationship) on a field the caller's role hides;
// a caller with full rights passes without any reading.
velk::Expected<void, CommandError> check_search_sight(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                      std::string_view table, const std::vector<FindRequest>& requests);

// The relationship look-up and the join test apply to every caller; the rights of the far
// tables only to a caller without full rights.
velk::Expected<ReadSight, CommandError> check_find_sources(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                           std::string_view table, const std::optional<Find>& find,
                                                           Sight sight);

// The caller's sight of the table and of the tables the find reaches, once the find's criteria
// are known to name only fields the caller may see: the checks every find command runs.
velk::Expected<ReadSight, CommandError> sight_for_find(ReadPlace place, const Caller& caller, std::string_view table,
                                                       const std::optional<Find>& find);

}  // namespace velk::core::engine
