// Whether a table keeps who made and changed each record, and when.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// True only when all four audit columns are there; some of them count as none.
velk::Expected<bool, CoreError> has_audit_columns(const Connection& db, std::string_view table,
                                                  KeptStatements* kept = nullptr);

}  // namespace velk::core::data
