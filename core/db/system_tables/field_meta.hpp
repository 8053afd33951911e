// A field's catalog row in _sys_field_meta, the CHECK constraints of its rules, and the field
// type a column without a catalog row is read as.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::db {

// The row as it is written. The field records fill it from a field and the type its column
// will have: type_tag is the type's kind name, type_json its JSON with the field's display
// settings, rules_json the rules as a JSON array (none without rules), formatting_json the
// formatting (none without).
struct FieldMetaRow {
  std::string table_ident;
  std::string field_ident;
  std::string display_name;
  std::string type_tag;
  std::string type_json;
  std::int64_t display_order = 0;
  std::optional<std::string> formula;
  std::optional<std::string> rules_json;
  std::optional<std::string> formatting_json;
};

velk::Expected<void, CoreError> insert_field_meta(const Connection& db, const FieldMetaRow& row);

// "chk_" + table + "_" + field + "_" + the rule's position among all the field's rules.
std::string constraint_name(std::string_view table_ident, std::string_view field_ident, std::size_t position);

// The test of the rule at a position, or the refusal of a rule that cannot become one.
using RuleTest = std::function<velk::Expected<std::string, CoreError>(std::size_t position)>;

// The constraint clauses of a field's column, in rule order: one per rule whose entry in
// `fixed_in_schema` is true (a choice list drawn from elsewhere is not), each named by its
// position. The first refusal ends it, with no clauses.
velk::Expected<std::vector<std::string>, CoreError> column_constraints_sql(std::string_view table_ident,
                                                                           std::string_view field_ident,
                                                                           std::span<const bool> fixed_in_schema,
                                                                           const RuleTest& rule_test);

// INT: integer; REAL, FLOA, DOUB: number; anything else text without a maximum length.
FieldType column_affinity(std::string_view declared_type);

}  // namespace velk::core::db
