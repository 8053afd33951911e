// The text a field's history keeps for a value.
#include "core/report/history_value_text.hpp"

#include "core/value/convert/value_json.hpp"

namespace velk::core::report {

bool history_value_text_into(const Value* value, std::string& out) {
  out.clear();
  if (value == nullptr || value->is_null()) return false;
  serialize_value(*value, out);
  return true;
}

}  // namespace velk::core::report
