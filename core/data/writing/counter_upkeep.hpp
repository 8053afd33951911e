// Counter upkeep while editing: the table's counters loaded once per request, moved past every
// value written into a counter field, and stored again before the request commits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/counter.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

struct CounterState {
  Counter counter;
  FieldDef field;
  std::int64_t next = 0;
  bool changed = false;
};

struct Counters {
  std::string table;
  std::vector<CounterState> states;  // in the table's field order
};

velk::Expected<Counters, CoreError> load_counters(const Connection& db, const TableDef& def);

// The number a stored value carries for the counter: its digits after the prefix, or a whole
// number when the counter has no prefix.
std::optional<std::int64_t> counter_number_in(const CounterState& state, const SqlValue& value);

void counter_saw_value(Counters& counters, std::string_view field, const SqlValue& value);

// The counter's next value that no record holds yet, moving the counter past it; none when the
// field has no counter. Refused when the counter has run out of numbers.
velk::Expected<std::optional<SqlValue>, CoreError> next_counter_value(Counters& counters, const Connection& db,
                                                                      std::string_view field);

velk::Expected<void, CoreError> save_counters(const Counters& counters, const Connection& db);

}  // namespace velk::core::data
