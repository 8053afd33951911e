// The SQL of a field's column: storage type, type test, DEFAULT text and the column declaration.
#pragma once

#include "core/expected.hpp"
#include "core/schema/sql/sql_literal.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::schema {

// TEXT, INTEGER or REAL; no collation is declared.
std::string_view storage_type(const FieldType& type);

// The test a stored value must pass for the type, or none when storage alone is enough.
std::optional<std::string> type_check_sql(const FieldType& type, std::string_view field_ident);

// "chk_" + table + "_" + field + "_type".
std::string type_check_name(std::string_view table_ident, std::string_view field_ident);

// The named table constraint of the type test, or none.
std::optional<std::string> type_check_constraint(std::string_view table_ident, const FieldDef& field);

// The words of a type in refusals: "whole numbers", "a date" ...
std::string_view type_words(const FieldType& type);

// Why the default cannot start the field, or none.
std::optional<std::string> default_problem(const FieldDefault& value, const FieldType& type,
                                           std::string_view display_name);

velk::Expected<std::string, CoreError> default_sql(const FieldDefault& value, const FieldType& type,
                                                   std::string_view display_name);

// The DEFAULT clause text, checked against the type test. An expression default is never taken
// from a request: `stored_default` is the column's current DEFAULT text, and an expression is
// accepted only when it is byte for byte that text.
velk::Expected<std::string, CoreError> default_clause_sql(const Connection& db, std::string_view field_ident,
                                                          const FieldDefault& value, const FieldType& type,
                                                          std::string_view display_name,
                                                          const std::optional<std::string>& stored_default);

// The declaration of a stored field's column (no type test; that is a table constraint).
// `default_clause` is the checked DEFAULT text, when the field has one.
std::string stored_column_sql(const FieldDef& field, const std::optional<std::string>& default_clause);

// The declaration of a worked-out field's generated column.
std::string generated_column_sql(const FieldDef& field, std::string_view formula_sql);

// The reverse of the DEFAULT texts written here: a column's dflt_value read back as a default.
std::optional<FieldDefault> default_from_column_sql(std::string_view text, const FieldType& type);

}  // namespace velk::core::schema
