// The integrity check: damage, broken references and disagreements between tables and catalog.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

struct IntegrityFinding {
  std::string kind;  // "storage", "references", "catalog" or "system-columns"
  std::string text;
  bool operator==(const IntegrityFinding&) const = default;
};

// One column as SQLite describes it.
struct ColumnShape {
  std::string name;
  std::string declared_type;  // empty when the column has none
  bool not_null = false;
  std::optional<std::string> default_value;  // the default's SQL text
  bool primary_key = false;
  auto operator<=>(const ColumnShape&) const = default;
};

// One field of the catalog: its ident and its type tag.
struct FieldTag {
  std::string ident;
  std::string type;
  auto operator<=>(const FieldTag&) const = default;
};

// Table ident to its catalog fields, in field-ident order.
using FieldCatalog = std::map<std::string, std::vector<FieldTag>>;

velk::Expected<FieldCatalog, CoreError> load_field_catalog(const Connection& db);

// A table's columns, sorted (in effect by name).
velk::Expected<std::vector<ColumnShape>, CoreError> table_columns(const Connection& db, std::string_view table);

// The findings in the order they are found; empty for a sound file. Reads only.
velk::Expected<std::vector<IntegrityFinding>, CoreError> check_integrity(const Connection& db);

}  // namespace velk::core::db
