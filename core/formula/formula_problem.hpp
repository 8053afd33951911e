// FormulaProblem: why a formula could not be read, with the code-point position it points at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "core/value/said/said.hpp"

namespace velk::core::formula {

struct FormulaProblem {
  std::string message;       // English text shown to the person who wrote the formula
  std::optional<Said> said;  // only the few problems the page translates carry a key
  std::size_t at = 0;        // Unicode code points from the start of the formula text
  bool operator==(const FormulaProblem&) const = default;
};

// A problem with its English message alone, as all but the few keyed problems are.
inline FormulaProblem formula_problem(std::string message, std::size_t at) {
  return FormulaProblem{std::move(message), std::nullopt, at};
}

}  // namespace velk::core::formula
