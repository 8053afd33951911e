// The decimal text of written numbers and how messages show a token.
#include "core/formula/token.hpp"

#include <algorithm>

namespace velk::core::formula {

std::string formula_int_text(FormulaInt value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  // Work on the magnitude as unsigned so the most negative value does not overflow.
  FormulaUint magnitude = negative ? -static_cast<FormulaUint>(value) : static_cast<FormulaUint>(value);
  std::string digits;
  while (magnitude != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string describe_token(const Token& token) {
  switch (token.kind) {
    case TokenKind::number: return formula_int_text(token.mantissa) + "e-" + std::to_string(token.scale);
    case TokenKind::text: return "\"" + token.text + "\"";
    case TokenKind::name:
    case TokenKind::symbol: return token.text;
  }
  return token.text;
}

}  // namespace velk::core::formula
