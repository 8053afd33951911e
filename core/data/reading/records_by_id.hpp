// Reading given records by id, as one caller may see them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/access/sight.hpp"
#include "core/data/reading/read_answers.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// One statement reads at most this many records; a longer list is cut, not refused.
inline constexpr std::size_t most_records_by_id = 1000;

// The visible columns and the rows of the ids in the order asked, each record once; an id that
// does not exist or lies outside the row filter adds nothing.
velk::Expected<Records, CoreError> read_records_by_id(const Connection& db, std::string_view table,
                                                      const std::vector<std::int64_t>& ids, const Sight& sight);

}  // namespace velk::core::data
