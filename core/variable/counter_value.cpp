// Counter texts and values.
#include "core/variable/counter_value.hpp"

#include <algorithm>
#include <limits>

#include "core/value/convert/convert.hpp"
#include "core/value/saturating_sum.hpp"

namespace velk::core::variable {

std::string counter_text(const Counter& counter, std::int64_t n) {
  std::string number = std::to_string(n);  // safe for the lowest value, unlike negating it first
  const std::size_t sign = n < 0 ? 1 : 0;
  if (number.size() < counter.digits) number.insert(sign, counter.digits - number.size(), '0');
  return counter.letters + number;
}

Value counter_value(const Counter& counter, const FieldType& type, std::int64_t n) {
  if (std::holds_alternative<field_type::Integer>(type)) return Value::integer(n);
  return value_from_column(type, SqlValue(counter_text(counter, n)));
}

std::int64_t nth_counter_number(std::int64_t first, std::int64_t step, std::uint64_t n) {
  constexpr std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t times = n == 0 ? 0 : n - 1;
  return saturating_add(first, saturating_mul(step, static_cast<std::int64_t>(std::min(times, most))));
}

Value nth_counter_value(const Counter& counter, const FieldDef& field, std::int64_t first, std::uint64_t n) {
  return counter_value(counter, field.field_type, nth_counter_number(first, counter.step, n));
}

}  // namespace velk::core::variable
