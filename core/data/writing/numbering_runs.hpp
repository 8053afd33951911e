// Numbering the records whose counter field is empty, trying a counter out first, and finding
// the number a numbering starts from so a number given once is never given again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/caller.hpp"
#include "core/data/writing/fill_found.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/counter.hpp"
#include "core/expected.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/variable/numbering.hpp"

namespace velk::core::data {

// The copy both commands work on: no next, and zeros in front only on a text field.
Counter working_counter(const Counter& counter, const FieldDef& field);

// The largest of the start, the stored next under these letters, the next once reached under
// them, and one step past the largest number the field already holds among `source`'s records.
velk::Expected<std::int64_t, CoreError> inspect_numbering(const Connection& db, std::string_view table,
                                                          std::string_view source, const FieldDef& field,
                                                          const Counter& counter,
                                                          const std::optional<std::string>& row_filter);
velk::Expected<std::int64_t, CoreError> inspect_numbering_of_table(const Connection& db, std::string_view table,
                                                                   const FieldDef& field, const Counter& counter);

// How many of the table's records have nothing in the field: the records a numbering would number.
velk::Expected<std::int64_t, CoreError> empty_record_count(const Connection& db, std::string_view table,
                                                           const FieldDef& field);

// What numbering the empty records with the proposed counter would give; changes nothing.
velk::Expected<NumberingCheck, CoreError> check_numbering(const Connection& db, std::string_view table,
                                                          std::string_view field, const Counter& proposed,
                                                          const std::optional<std::string>& row_filter);

struct NumberedRecords {
  Numbered numbered;
  std::vector<std::int64_t> ids;  // ascending
};

// All or nothing: the values, their history and the counter's next in one transaction. A record
// someone else holds refuses the whole numbering before anything is written, and a stored counter
// that no longer passes its settings check (edited by hand in the file) is refused.
velk::Expected<NumberedRecords, CoreError> number_records(const Connection& db, std::string_view table,
                                                          std::string_view field, const Caller& caller,
                                                          const HeldRecords& held);

}  // namespace velk::core::data
