// Choice lists kept in another table: the list read once per request and held hashed, and the
// check every value written to such a field passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/rules/choice_list.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

struct ChoiceSet {
  // Kind letter and payload bytes of a stored value, to its position among distinct entries.
  std::unordered_map<std::string, std::size_t> entries;
  // The fold key of a text entry to the first spelling the list gave it.
  std::unordered_map<std::string, std::string> spellings;
};

struct ListCheck {
  FieldDef field;
  ChoiceSet set;
  bool only = false;
  bool several = false;
  std::string list_name;  // the list table's display name, or its ident
};

// How far a reading of a list may reach into the list's table: the reader's row filter, and the
// most distinct values it takes (0: all of them).
struct ChoiceReach {
  std::optional<std::string> row_filter;
  std::size_t limit = 0;
};

// How far a caller may read the list's table, or none when the list is out of their sight
// altogether (a table they may not read, a field it is drawn from, narrowed or ordered by that
// their role hides): such a list is, to them, a list of nothing. Left empty, lists are read whole.
using ListReachOf = std::function<std::optional<ChoiceReach>(const ListFrom& from)>;

// The distinct values of the list's field in list order (the order_by field, else the field
// itself), none when the list's table or field is gone.
velk::Expected<std::optional<std::vector<Value>>, CoreError> read_list_choices(const Connection& db,
                                                                               const ListFrom& from,
                                                                               const ChoiceReach& reach = {});

ChoiceSet build_choice_set(const std::vector<Value>& values, const FieldDef& field);
bool on_choice_list(const ChoiceSet& set, const SqlValue& value);

// The value to write instead (a list spelling, several values in list order), or the refusal.
velk::Expected<SqlValue, CoreError> check_choice_value(const ListCheck& check, SqlValue value,
                                                       const std::optional<SqlValue>& stored);

// The first one_of rule of the field that takes its values from a table, if any.
const rule::OneOf* table_list_rule(const FieldDef& field);

}  // namespace velk::core::data
