// The least reading of table definitions the engine needs until the schema area delivers its own.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.hpp"
#include "core/protocol/engine_state.hpp"
#include "core/schema/identifier.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// One field as the engine hands it out; the stored type is carried as the stored JSON text.
struct EngineField {
  Identifier ident;
  std::string display_name;
  std::string type_json;  // the field type's compact JSON as stored in _sys_field_meta
  bool required = false;
  bool unique = false;
  std::int64_t display_order = 0;
  std::optional<std::string> formula;
  bool read_only = false;
  bool operator==(const EngineField&) const = default;
};

struct EngineTableDef {
  Identifier ident;
  std::string display_name;
  std::vector<EngineField> fields;  // in display order
  std::vector<std::vector<Identifier>> unique_together;
  RecordRights rights{true, true, true, std::nullopt};
  bool operator==(const EngineTableDef&) const = default;
};

struct EngineTableSummary {
  Identifier ident;
  std::string display_name;
  std::uint64_t field_count = 0;
  std::optional<std::string> folder;
  bool operator==(const EngineTableSummary&) const = default;
};

// The stored definition; a table without a row in _sys_table_meta is NoSuchTable.
std::expected<EngineTableDef, CoreError> load_table_def(const Connection& db, std::string_view table);

// Every user table, by ident.
std::expected<std::vector<EngineTableSummary>, CoreError> table_summaries(const Connection& db);

}  // namespace velk::core
