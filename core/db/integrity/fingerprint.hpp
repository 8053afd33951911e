// The fingerprint of a database: row counts, sums of integer columns, table shapes and catalog,
// so a copy can be compared with its source without comparing rows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/integrity/integrity.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

struct Fingerprint {
  std::map<std::string, std::int64_t> row_counts;
  std::map<std::string, std::int64_t> numeric_sums;  // "table.column"
  std::map<std::string, std::vector<ColumnShape>> schema;
  FieldCatalog catalog;
  bool operator==(const Fingerprint&) const = default;
};

// Reads only. A column whose sum SQLite cannot give as an integer (it overflows, or the column
// holds reals or texts) is summed in 64-bit wrapping arithmetic instead, reals by their bits,
// so such a column still fingerprints the same in equal copies.
velk::Expected<Fingerprint, CoreError> database_fingerprint(const Connection& db);

}  // namespace velk::core::db
