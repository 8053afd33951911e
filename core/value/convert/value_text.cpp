// Any value as plain text, for messages and comparisons.
#include "core/value/convert/value_text.hpp"

#include "core/value/text/number_text.hpp"

namespace velk::core::value {

std::string value_text(const Value& value) {
  switch (value.kind()) {
    case ValueKind::null: return "null";
    case ValueKind::integer: return std::to_string(value.as_integer());
    case ValueKind::number: return shortest_number_text(value.as_number());
    case ValueKind::boolean: return value.as_boolean() ? "true" : "false";
    default: return value.as_text();
  }
}

}  // namespace velk::core::value
