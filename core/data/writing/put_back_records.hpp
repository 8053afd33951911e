// Putting deleted records back under their old ids, from the copies a commit kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/caller.hpp"
#include "core/data/writing/removed_record.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// Every record of the list comes back, in order, or none does.
velk::Expected<CommitOutcome, CoreError> put_back_deleted_record(const Connection& db, std::string_view table,
                                                                 const std::vector<RemovedRecord>& records,
                                                                 const std::optional<std::string>& row_filter,
                                                                 const Caller& caller);

}  // namespace velk::core::data
