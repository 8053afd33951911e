// The text a field's history keeps for a value.
#include "core/report/history_value_text.hpp"

#include "core/value/value_json.hpp"

namespace velk::core::report {

std::optional<std::string> history_value_text(const std::optional<Value>& value) {
  if (!value || value->is_null()) return std::nullopt;
  std::string out;
  out.reserve(128);
  serialize_value(*value, out);
  return out;
}

}  // namespace velk::core::report
