// The text a field's history keeps for a value.
#include "core/report/history_value_text.hpp"

#include "core/value/value_json.hpp"

namespace velk::core::report {

std::optional<std::string> history_value_text(const std::optional<Value>& value) {
  std::string out;
  out.reserve(128);
  if (!history_value_text_into(value ? &*value : nullptr, out)) return std::nullopt;
  return out;
}

bool history_value_text_into(const Value* value, std::string& out) {
  out.clear();
  if (value == nullptr || value->is_null()) return false;
  serialize_value(*value, out);
  return true;
}

}  // namespace velk::core::report
