// Running a query: one grouped SELECT over what the caller may see, at most 1,000 rows answered.
#pragma once

#include <cstddef>

#include "core/access/sight.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/join_plan.hpp"
#include "core/query/query.hpp"
#include "core/query/query_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::query {

inline constexpr std::size_t query_row_limit = 1000;

// Fields the sight hides do not exist for the query; `through` holds the sights of the tables
// the query's find reaches.
velk::Expected<QueryRun, CoreError> build_query_sql(const Connection& db, const Query& query, const Sight& sight,
                                                    const RelatedSights& through);

}  // namespace velk::core::query
