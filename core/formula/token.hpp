// Token: one token of a formula, with its code-point span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::formula {

// Written numbers keep every digit exactly; 128 bits leave room beyond any 64-bit result.
__extension__ using FormulaInt = __int128;
__extension__ using FormulaUint = unsigned __int128;

enum class TokenKind : std::uint8_t { number, text, name, symbol };

struct Token {
  TokenKind kind = TokenKind::symbol;
  FormulaInt mantissa = 0;  // number: the digits without the point, never negative as written
  std::uint8_t scale = 0;   // number: how many digits followed the point
  std::string text;         // text: the unescaped value; name: the name; symbol: the symbol
  std::size_t at = 0;       // code point of the first character
  std::size_t end = 0;      // code point one past the last character
  bool operator==(const Token&) const = default;
};

// The decimal digits of a 128-bit integer, with "-" when negative.
std::string formula_int_text(FormulaInt value);

// How messages show a token: 125e-1 for 12.5, a text in double quotes, a name or symbol as is.
std::string describe_token(const Token& token);

}  // namespace velk::core::formula
