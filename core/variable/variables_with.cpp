// A table's variables with one of them replaced by its saved form.
#include "core/variable/variables_with.hpp"

namespace velk::core::variable {

std::vector<Variable> variables_with(std::span<const Variable> variables, const Variable& saved) {
  std::vector<Variable> out;
  out.reserve(variables.size());
  for (const Variable& v : variables) out.push_back(v.ident == saved.ident ? saved : v);
  return out;
}

}  // namespace velk::core::variable
