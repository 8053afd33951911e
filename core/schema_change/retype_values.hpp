// Converting a column's stored values into a new type, value by value, while a rebuild copies them.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <memory>

#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"
#include "core/schema_change/changed_records.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::schema_change {

// What the conversion of one field found: kept + lost is the number of non-empty values.
struct RetypeTally {
  std::uint64_t kept = 0;
  std::uint64_t lost = 0;
  std::uint64_t repeats = 0;          // values beyond the first with the same stored form (unique fields)
  std::vector<std::string> examples;  // the first five lost values as they read in the old type
  std::vector<ValueChange> emptied;   // the records whose value is lost, with the value they held
  bool refused = false;               // the copy failed over values emptied or repeated
};

struct ColumnRetype {
  Identifier field;
  FieldType from;
  FieldType to;
  std::string display_name;
  bool unique = false;
  // Where the rebuild reads the old values from: the column itself when empty, else this
  // expression over the old table's row.
  std::string source;
};

// The SQL function velk_retype(id, old) of one connection for the life of the object: each call
// converts one stored value and tallies it. Removed again on destruction.
class RetypeFunction {
 public:
  static velk::Expected<RetypeFunction, CoreError> install(const Connection& db, ColumnRetype retype);
  RetypeFunction(RetypeFunction&& other) noexcept;
  RetypeFunction& operator=(RetypeFunction&&) = delete;
  RetypeFunction(const RetypeFunction&) = delete;
  ~RetypeFunction();

  const RetypeTally& tally() const;
  // The conversion's own refusal of a value (a stored form that cannot be made), if any.
  const std::optional<CoreError>& failure() const;

  struct State;

 private:
  RetypeFunction(const Connection* db, std::unique_ptr<State> state);
  const Connection* db_;
  std::unique_ptr<State> state_;
};

// Column `column` of the statement's current row as it is stored.
SqlValue stored_column(const Statement& stmt, int column);

// Counts what a conversion would keep and lose without writing anything, reading the values
// from `source` (the quoted name of the table or its view).
velk::Expected<RetypeTally, CoreError> tally_retype(const Connection& db, std::string_view source,
                                                    const ColumnRetype& retype);

// Converts one stored value into the new type's stored form, tallying it; none when lost.
velk::Expected<SqlValue, CoreError> retype_value(const ColumnRetype& retype, std::int64_t id, const SqlValue& stored,
                                                 RetypeTally& tally, std::set<std::string>& seen);

}  // namespace velk::core::schema_change
