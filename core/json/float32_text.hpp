// The written form of 32-bit floats (margins, label sizes): shortest round-trip digits, laid out by exponent.
#pragma once

#include <cstddef>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::json {

// Appends the shortest decimal text that reads back as `value`, laid out by its decimal exponent E:
// -6 <= E <= 12 without an exponent and always with a fraction (15.0, 0.25, 0.000001), otherwise
// with one ("1e+13", "1.5e-7"). Zero is 0.0, negative values (negative zero included) start with
// a minus sign. `value` must be finite: a record writes a non-finite float as null.
void append_float32(std::string& out, float value);

// The number of bytes append_float32 would append.
std::size_t float32_text_size(float value);

// The text itself, for tests and debug texts.
std::string float32_text(float value);

}  // namespace velk::core::json
