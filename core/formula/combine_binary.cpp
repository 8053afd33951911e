// Infix operators; each one still refuses until its type rules are written.
#include "core/formula/combine_binary.hpp"

#include <fmt/format.h>

namespace velk::core {

Parsed combine_binary(FormulaParser&, std::string_view op, Fragment, Fragment, std::size_t at) {
  return std::unexpected(
      FormulaProblem{fmt::format("I cannot work out '{}' yet", op), std::nullopt, at});
}

}  // namespace velk::core
