// Row checks: the in-memory tests of a record's values before a write, the explanation of a
// write the database refused, and the small routines the record writers share.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/writing/row_edit.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

// One value of a record in its stored form; `field` points into the definition it was typed against.
struct TypedValue {
  const FieldDef* field = nullptr;
  SqlValue value;
};
using TypedValues = std::vector<TypedValue>;

// Whether a field has a column of its own (neither worked out by a formula nor summarising).
inline bool is_stored_field(const FieldDef& f) { return !f.calculated && !f.summarises; }

// _id, _version, the audit columns when asked for, then every stored field in table order.
std::vector<std::string> record_column_names(const TableDef& def, bool with_audit);

velk::Expected<void, CoreError> check_read_only_fields(const std::set<std::string>& read_only,
                                                       const std::vector<FieldDef>& fields, const FieldValues& values);

// Each value in its field's stored form, with several-values lists put in list order.
velk::Expected<TypedValues, CoreError> type_row_values(const TableDef& def, const FieldValues& values);

// A refused write in the person's words when it is a known constraint of the table; other
// errors come back unchanged.
CoreError explain_constraint_failure(const TableDef& def, CoreError error);

// Wraps an error with the position of its edit; an error that has one keeps only the new one.
CoreError error_at(CoreError error, std::uint64_t at);

// The fields whose ident is not listed, in their order.
std::vector<const FieldDef*> leave_out_fields(const std::vector<std::string>& idents,
                                              std::vector<const FieldDef*> fields);

// Whether the record meets the caller's row filter; true without one.
velk::Expected<bool, CoreError> record_in_filter(const std::optional<std::string>& filter, const Connection& db,
                                                 std::string_view table, std::int64_t id);

// "text, up to 5 characters", "whole numbers", "a date": what a field of the type holds.
std::string type_holds_wording(const FieldType& type);

}  // namespace velk::core::data
