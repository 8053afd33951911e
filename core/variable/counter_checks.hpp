// The checks of a counter: its settings against its field, and whether the numbers a numbering
// would give fit the field.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/db/system_tables/counter.hpp"
#include "core/expected.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::variable {

struct CounterFit {
  bool too_long = false;
  std::uint32_t most = 0;  // the field's maximum length; meaningful only when too long
};

// Only a text field with a maximum length can be too short for a number.
CounterFit counter_fits(const Counter& counter, const FieldType& type, std::int64_t n);

// The field's type counts, letters only on text, at most 4 of them with no digit, blank or
// control character, at most 12 zeros, start 0 to 999,999,999,999, step 1 to 1,000,000, and
// the first number fits.
velk::Expected<void, CoreError> check_counter_settings(const Counter& counter, std::string_view field_name,
                                                       const FieldType& type);

// The first and the last of `count` numbers from `first` fit the field.
velk::Expected<void, CoreError> check_counter_for_field(const Counter& counter, const FieldDef& field,
                                                        std::int64_t first, std::int64_t count);

// The next number of a new record does not fit its field: the number is shown as the field would hold it.
CoreError counter_full_error(const Counter& counter, std::string_view field_name, std::uint32_t most,
                             std::int64_t next);

}  // namespace velk::core::variable
