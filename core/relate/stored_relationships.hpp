// Reading a stored relationship back by name, and the key types and refusals every reader of a
// relationship's sides shares.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/relate/relationship.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::relate {

// How listings and refusals name the built-in record id a side may join on.
inline constexpr std::string_view record_number_name = "Record number";

// The stored relationship of exactly that name, or join.noSuch; one whose table or key field has
// gone is not found either.
velk::Expected<Relationship, CoreError> find_relationship(const Connection& db, std::string_view name);

CoreError no_such_relationship_error(std::string_view name);

// The type of a side's i-th key: an integer for "_id", else the field's type; none past the last
// key or for a field the definition does not hold (missing, or hidden from the caller).
std::optional<FieldType> join_key_type(const Side& side, const TableDef& def, std::size_t i);

// "no field '{}'" for the i-th of the key fields.
CoreError missing_key_field_error(const std::vector<std::string>& fields, std::size_t i);

// Whether the fields pick at most one record: a unique field among them, or all of one
// unique-together group; `fields_pick_one_record` also counts the record id.
bool fields_unique_by_definition(const TableDef& def, const std::vector<std::string>& fields);
bool fields_pick_one_record(const TableDef& def, const std::vector<std::string>& fields);

}  // namespace velk::core::relate
