// What a commit of row edits reads of its table's design before it writes anything.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// The table's whole definition, whether it has the four audit columns and whether the file keeps
// change history. A field's counter here is its setting only: the counters' state is read in the
// commit's own transaction, so a shape read before other commits raised them still serves.
struct WriteShape {
  TableDef full;
  bool audit = false;
  bool keeps_history = false;
};

velk::Expected<WriteShape, CoreError> read_write_shape(const Connection& db, std::string_view table,
                                                       KeptStatements* kept = nullptr);

}  // namespace velk::core::data
