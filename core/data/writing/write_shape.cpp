// Reading the design a commit of row edits needs, in the caller's transaction.
#include "core/data/writing/write_shape.hpp"

#include <utility>

#include "core/data/writing/audit_columns.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace velk::core::data {

velk::Expected<WriteShape, CoreError> read_write_shape(const Connection& db, std::string_view table,
                                                       KeptStatements* kept) {
  auto def = load_table_def(db, table, kept);
  if (!def) return std::unexpected(std::move(def.error()));
  auto audit = has_audit_columns(db, table, kept);
  if (!audit) return std::unexpected(std::move(audit.error()));
  auto keeps = has_history_table(db, kept);
  if (!keeps) return std::unexpected(std::move(keeps.error()));
  return WriteShape{std::move(*def), *audit, *keeps};
}

}  // namespace velk::core::data
