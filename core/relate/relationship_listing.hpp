// The listing of every stored relationship, with the names of its tables and fields.
#pragma once

#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/relate/related.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::relate {

// Every stored relationship whose tables and key fields still exist, ordered by name without
// regard to case; the others stay stored but are read as gone.
velk::Expected<std::vector<Related>, CoreError> read_relationships(const Connection& db);

}  // namespace velk::core::relate
