// Numbers of a crosstab run: the magnitudes of a row for the size check, and exact fractions of
// whole and decimal figures.
#pragma once

#include <optional>
#include <vector>

#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::report {

__extension__ using Int128 = __int128;

// In lowest terms with a positive denominator.
struct ExactFraction {
  Int128 numerator = 0;
  Int128 denominator = 1;
  bool operator==(const ExactFraction&) const = default;
};

// The absolute value, and the greatest common divisor of two values' magnitudes: 1 when both
// are 0, so dividing by it is always defined.
Int128 int128_magnitude(Int128 v);
Int128 int128_gcd(Int128 a, Int128 b);

// The absolute values of the columns from `first` to `last`, both included: NULL is 0; a text or
// a blob is the wrong storage class and ends the reading.
velk::Expected<std::vector<double>, CoreError> read_crosstab_rows(const Statement& row, int first, int last);

// An integer over 1, or a decimal's digits over its power of ten, reduced; none for any other
// kind and for a decimal text that is not plain digits with at most one point (36 digits at most).
std::optional<ExactFraction> exact_fraction(const Value& value);

}  // namespace velk::core::report
