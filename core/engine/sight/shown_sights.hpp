// The sights of a table in use by the office's accounts, whose shown versions a change keeps.
#pragma once

#include <string_view>

#include "core/data/writing/shown_upkeep.hpp"
#include "core/engine/state/read_place.hpp"
#include "core/expected.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// Each set of fields some account's roles hide on the table, once, worked out as that account's own
// requests work out its sight; an administrator, and an account that sees every field, add none.
// Asked only by a commit that changes records: a reading never pays for it. Kept in the memo with
// the sights it is made of, until an account, a role, a grant or a design changes.
velk::Expected<data::ShownSights, CommandError> shown_sights_of(ReadPlace place, std::string_view table);

}  // namespace velk::core::engine
