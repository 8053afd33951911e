// What a counter gives for a number: its text, and the value a field of a given type holds.
#pragma once

#include <cstdint>
#include <string>

#include "core/db/system_tables/counter.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/value.hpp"

namespace velk::core::variable {

// The letters, then n in decimal with zeros in front up to `digits` characters. A minus sign stays
// in front of the zeros and counts towards the width.
std::string counter_text(const Counter& counter, std::int64_t n);

// The whole number n for an integer field; for any other field the counter's text as a value of
// the field's type.
Value counter_value(const Counter& counter, const FieldType& type, std::int64_t n);

// first + step * (n - 1), each operation saturating at the 64-bit bounds.
std::int64_t nth_counter_number(std::int64_t first, std::int64_t step, std::uint64_t n);
// The value the n-th numbered record gets in the field when the first gets `first`.
Value nth_counter_value(const Counter& counter, const FieldDef& field, std::int64_t first, std::uint64_t n);

}  // namespace velk::core::variable
