// Saving a worksheet, with a new name carried into the pins and into the steps that open it, and
// the forms whose buttons open one.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/query/query.hpp"
#include "core/query/query_run.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Forms of every table, certificate forms of reports and macros; unreadable designs untouched.
velk::Expected<void, CoreError> rename_query_in_designs(ChangeRun& run, std::string_view old_name,
                                                        std::string_view new_name);

// A new worksheet, or with `rename_from` the one kept under that name, in one transaction.
velk::Expected<void, CoreError> save_query(const Connection& db, std::string_view name, const Query& query,
                                           const std::optional<std::string>& rename_from);

// Forms whose buttons open the worksheet, of the tables in `readable` (every table when none).
velk::Expected<QueryUsage, CoreError> query_usage_of(const Connection& db, std::string_view name,
                                                     const std::optional<std::set<std::string>>& readable);

}  // namespace velk::core::design_store
