// Double layouts: the one the writer puts in records, and the one messages use for a found number.
#pragma once

#include <cstddef>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::json {

// Longest layout of a finite double: sign, 17 digits, point, padding zeros or "e-308".
inline constexpr std::size_t max_double_text = 32;

// Writes a finite double as the shortest text that reads back to it: without exponent and with at
// least one digit after the point when its first significant digit stands at 10^-5 to 10^15
// ("1.0", "0.00001", "1000000000000000.0", "-0.0"), else as "1e+16", "1.5e+20", "2.5e-7".
// Returns the number of bytes written into `out` (at least max_double_text long).
std::size_t format_double(double value, char* out);

// The layout messages use for a found floating-point number: the same, but with no "+" in the
// exponent ("1e16", "1e-7"); not-finite values as "NaN", "inf" and "-inf".
std::string found_double_text(double value);

}  // namespace velk::core::json
