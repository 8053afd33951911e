// Rewriting a formula for a field's new name, and writing a name the way formula text does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/schema/formulas/formula_scope.hpp"

namespace velk::core::formula {

// The formula with every token naming the field replaced by the new name, everything else as
// written; nothing when it does not name the field or cannot be tokenized.
std::optional<std::string> rename_in_formula(std::string_view text, const FormulaScope& scope, std::string_view table,
                                             std::string_view field, std::string_view new_name);

// The name bare when it reads back as the same name, otherwise in brackets with "]" doubled.
std::string quote_formula_name(std::string_view name);

}  // namespace velk::core::formula
