// A sum of whole numbers past the largest the database holds: SQLite stops adding with words of
// its own, which reach a person who totalled a field, so they are put as a refusal saying what to
// do instead.
#pragma once

#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

// An SQLite failure whose message says a whole number overflowed.
bool is_integer_overflow(const CoreError& error);

// The refusal for a sum that overflowed; any other failure as it came.
CoreError worded_sum_overflow(CoreError error);

}  // namespace velk::core::report
