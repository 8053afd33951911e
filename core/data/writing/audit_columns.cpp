// Whether a table keeps who made and changed each record, and when.
#include "core/data/writing/audit_columns.hpp"

namespace velk::core::data {

velk::Expected<bool, CoreError> has_audit_columns(const Connection& db, std::string_view table, KeptStatements* kept) {
  auto n = first_int64_kept(
      db, kept,
      "SELECT count(*) FROM pragma_table_info(?1) WHERE name IN ('_created_at', '_created_by', '_updated_at', "
      "'_updated_by')",
      table);
  if (!n) return std::unexpected(CoreError(n.error()));
  return n->value_or(0) == 4;
}

}  // namespace velk::core::data
