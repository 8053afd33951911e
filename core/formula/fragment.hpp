// Fragment: one compiled, typed piece of SQL, and the written number it may carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/formula/token.hpp"
#include "core/schema/formulas/formula_type.hpp"

namespace velk::core::formula {

// A number written into the formula; operators that need a written number read it.
struct Literal {
  FormulaInt mantissa = 0;
  std::uint8_t scale = 0;
  bool operator==(const Literal&) const = default;
};

struct Fragment {
  std::optional<Literal> literal;  // only on a bare number and on unary minus of one
  std::string sql;
  FormulaType kind;
  // How deeply the SQL nests; bounded so SQLite's own expression depth limit is never reached.
  std::size_t depth = 1;
};

}  // namespace velk::core::formula
