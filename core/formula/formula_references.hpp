// The fields a formula names, found from its tokens alone, and the questions asked of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/formula/token.hpp"
#include "core/schema/formulas/formula_scope.hpp"

namespace velk::core::formula {

// One reference: the table and field named, and the index of the naming token.
struct FormulaRef {
  Identifier table;
  Identifier field;
  std::size_t token = 0;
  bool operator==(const FormulaRef&) const = default;
};

// Never fails: names that match no field are passed over.
std::vector<FormulaRef> formula_references(const std::vector<Token>& tokens, const FormulaScope& scope);

// False for a formula that cannot be tokenized.
bool formula_refers_to(std::string_view text, const FormulaScope& scope, std::string_view table,
                       std::string_view field);

// Whether a summary function names the relationship (ASCII letter case ignored).
bool formula_summarises_over(std::string_view text, std::string_view relationship);

std::vector<std::size_t> refs_to_field(const std::vector<FormulaRef>& references, std::string_view table,
                                       std::string_view field);

}  // namespace velk::core::formula
