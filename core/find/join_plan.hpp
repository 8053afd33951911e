// The record SQL of a find: join plans for criteria through relationships, narrowed by a row filter.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/access/sight.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/find_sql.hpp"
#include "core/relate/relationship.hpp"
#include "core/relate/stored_relationships.hpp"

namespace velk::core::find {

// The sights of the tables a find reaches, by relationship name: exactly the relationships cleared for the request.
using RelatedSights = std::map<std::string, Sight>;

// `table` is the definition as the caller sees it; the related tables are read whole for their keys.
velk::Expected<FindSql, CoreError> found_rows_sql(const Connection& db, const TableDef& table, const Find& find,
                                                  const RelatedSights& through);

// No filter leaves the condition; a filter alone gives "(filter)"; both give "(condition) AND (filter)".
FindSql and_where(FindSql source, const std::optional<std::string>& filter);

velk::Expected<FindSql, CoreError> records_sql(const Connection& db, const TableDef& table, const Find& find,
                                               const Sight& sight, const RelatedSights& through);

}  // namespace velk::core::find
