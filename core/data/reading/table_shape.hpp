// A table's definition, reading source and audit flag as the readings and the gates see it,
// kept by the engine's memo while the file stays unchanged.
#pragma once

#include <string_view>

#include "core/data/reading/read_memo.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// The kept shape when `memo` (may be null) holds one, else read afresh and kept there.
velk::Expected<TableShape, CoreError> table_shape(const Connection& db, std::string_view table, ReadMemo* memo);

}  // namespace velk::core::data
