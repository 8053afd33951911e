// The (id, definition) rows of a design table, read whole before any of them is rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

using IdDefinitions = std::vector<std::pair<std::int64_t, std::string>>;

// `sql` selects id and definition with the table ident bound as ?1.
velk::Expected<IdDefinitions, CoreError> id_definition_rows(const Connection& db, std::string_view sql,
                                                            std::string_view table);

}  // namespace velk::core::design_store
