// A text written into a formula as one SQL expression.
#include "core/formula/text_literal.hpp"

#include "core/db/quote.hpp"

namespace velk::core {

std::string text_literal_sql(std::string_view text) {
  if (text.find('\0') == std::string_view::npos) return quote_literal(text);
  std::string out = "(";
  std::size_t start = 0;
  while (true) {
    const std::size_t zero = text.find('\0', start);
    out += quote_literal(text.substr(start, zero - start));
    if (zero == std::string_view::npos) break;
    out += " || char(0) || ";
    start = zero + 1;
  }
  out += ")";
  return out;
}

}  // namespace velk::core
