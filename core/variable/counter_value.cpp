// Counter texts and values.
#include "core/variable/counter_value.hpp"

#include "core/value/convert.hpp"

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

}  // namespace velk::core::variable
