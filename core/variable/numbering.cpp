// NumberingCheck, Numbered and the check_numbering arguments: trying out and running a counter.
#include "core/variable/numbering.hpp"

#include "core/json/tree.hpp"

namespace velk::core {

nlohmann::json counter_to_stored_value(const Counter& counter) {
  // A counter holds no path, so building its tree cannot fail.
  return *json::to_tree(counter);
}

json::Result<Counter> counter_from_stored_value(const nlohmann::json& stored) {
  return json::from_tree<Counter>(stored);
}

}  // namespace velk::core
