// The criterion that stands in for a variable test in a find adapted for an older desk.
#include "core/find/variable_note.hpp"

#include <algorithm>

namespace velk::core::find {

bool is_variable_note(const Criterion& criterion) {
  if (criterion.via || criterion.variable) return false;
  const auto* is = std::get_if<test::Is>(&criterion.test);
  return is != nullptr && is->value.kind() == ValueKind::text && is->value.as_text() == variable_note_text;
}

void remove_variable_note(std::vector<Criterion>& criteria) { std::erase_if(criteria, is_variable_note); }

}  // namespace velk::core::find
