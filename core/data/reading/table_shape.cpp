// Reading a table's shape once for every request that follows while the file stays unchanged.
#include "core/data/reading/table_shape.hpp"

#include <string>
#include <utility>

#include "core/data/writing/audit_columns.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::data {

velk::Expected<TableShape, CoreError> table_shape(const Connection& db, std::string_view table, ReadMemo* memo) {
  if (memo != nullptr) {
    if (const TableShape* kept = memo->shape(table)) return *kept;
  }
  auto def = load_table_def(db, table, memo != nullptr ? &memo->statements() : nullptr);
  if (!def) return std::unexpected(std::move(def.error()));
  auto name = read_source_name(db, table);
  if (!name) return std::unexpected(std::move(name.error()));
  auto audit = has_audit_columns(db, table, memo != nullptr ? &memo->statements() : nullptr);
  if (!audit) return std::unexpected(std::move(audit.error()));
  TableShape shape{std::move(*def), std::move(*name), *audit};
  if (memo != nullptr) memo->keep_shape(std::string(table), shape);
  return shape;
}

}  // namespace velk::core::data
