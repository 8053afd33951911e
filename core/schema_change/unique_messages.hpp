// The listed items of the refusals to make values unique: the clashing values of a record and
// the values that repeat, each an English text with its own message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {

// One value that more than one record holds, and how many hold it.
struct Repeat {
  std::string value;
  std::int64_t count = 0;
};

// The type of each named field. The caller has refused idents that name no field; one met here
// all the same (a definition changed underneath) stops the request rather than the program.
velk::Expected<std::vector<FieldType>, CoreError> rule_field_types(std::span<const Identifier> idents,
                                                                   std::span<const FieldDef> fields);

// The row's values as texts from column 0, a null as the empty text.
velk::Expected<std::vector<std::string>, CoreError> clash_value_texts(const Statement& row,
                                                                      std::span<const FieldType> types);

// "{field} '{value}'" (unique.pair), or "{field} empty" (unique.pairEmpty) for an empty value.
std::vector<SaidItem> unique_pair_items(std::span<const std::string> field_names, std::span<const std::string> values);

// "'{value}' on {count} records" (unique.repeatsOn) for each repeat.
std::vector<SaidItem> unique_repeat_items(std::span<const Repeat> repeats);

}  // namespace velk::core::schema_change
