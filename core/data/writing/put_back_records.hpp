// Putting deleted records back under their old ids, from the copies a commit kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/caller.hpp"
#include "core/access/sight.hpp"
#include "core/data/writing/removed_record.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// Every record of the list comes back, in order, or none does. A caller whose role hides a field
// that a must-be-true rule reads puts no record back: the rule's verdict on the copy would tell them
// the hidden value, so the putting back is refused as a change of a field such a rule reads is.
velk::Expected<CommitOutcome, CoreError> put_back_deleted_record(const Connection& db, std::string_view table,
                                                                 const std::vector<RemovedRecord>& records,
                                                                 const Sight& sight, const Caller& caller);

// Whether a kept copy would be in sight of `filter` were it back, asked of the copy put back for a
// moment whatever the table's rules and records now say, and taken out again; a copy that cannot be
// put back even so is out of sight. Fails only when the copy could not be taken out again.
velk::Expected<bool, CoreError> copy_in_filter(const Connection& db, std::string_view table, const RemovedRecord& copy,
                                               const std::string& filter);

// The refusal of a record with no copy kept. A record out of the caller's sight is refused so too:
// that it was deleted, and so was there, is not theirs to learn.
CoreError no_copy_kept(std::int64_t id, std::string_view table_name);

}  // namespace velk::core::data
