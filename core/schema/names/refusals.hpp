// Refusals several field settings share: a missing field, "and N more" lists, numbered items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema {

// "no field '{field}' in '{table}'" with schema.noSuchField; `table` is whatever name the caller
// shows (an ident or a display name).
CoreError no_such_field(std::string_view field, std::string_view table);

// A copy of the field of that ident, or the schema.noSuchField refusal naming the table's display name.
velk::Expected<FieldDef, CoreError> find_field(const TableDef& table, std::string_view ident);

// The table's definition and a copy of its field of that ident, or the first refusal.
velk::Expected<std::pair<TableDef, FieldDef>, CoreError> table_and_field(const Connection& db, std::string_view table,
                                                                         std::string_view ident);

// "and {count} more" when fewer than all were named.
std::optional<SaidItem> list_more(std::uint64_t total, std::uint64_t shown);

// The parts name.1, name.2 ... without a count.
Said add_said_items(Said said, std::string_view name, const std::vector<SaidItem>& items);

// The item texts joined by ", ".
std::string item_texts(const std::vector<SaidItem>& items);

// Where a step sits, in words: "the button '{label}' on the form '{form}'" or "the macro '{name}'".
SaidItem place_words(const TestUse& place);

// A refusal naming the tests that read a field: every "{uses}" in `text` becomes the tests'
// places joined by ", ", every "{test}" "test" or "tests", and `base` gets them as the list `uses`.
std::pair<std::string, Said> read_by_test_refusal(std::string_view text, Said base, const std::vector<TestUse>& tests);

// A refusal with its English text and message.
inline CoreError refusal(std::string text, Said said) {
  return with_said(CoreError::invalid(std::move(text)), std::move(said));
}
inline CoreError conflict_refusal(std::string text, Said said) {
  return with_said(CoreError::conflict(std::move(text)), std::move(said));
}

}  // namespace velk::core::schema
