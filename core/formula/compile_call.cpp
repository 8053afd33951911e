// Function calls; each one still refuses until its arguments and SQL are written.
#include "core/formula/compile_call.hpp"

#include <fmt/format.h>

namespace velk::core {

Parsed compile_call(FormulaParser&, std::string_view name, std::size_t at) {
  return std::unexpected(
      FormulaProblem{fmt::format("I cannot work out '{}(...)' yet", name), std::nullopt, at});
}

}  // namespace velk::core
