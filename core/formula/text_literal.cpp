// A text written into a formula as one SQL expression.
#include "core/formula/text_literal.hpp"

#include <algorithm>
#include <vector>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::formula {
namespace {

TextLiteralSql joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  if (to - from == 1) return TextLiteralSql{parts[from], 1};
  const std::size_t middle = from + (to - from) / 2;
  TextLiteralSql left = joined(parts, from, middle);
  TextLiteralSql right = joined(parts, middle, to);
  return TextLiteralSql{"(" + left.sql + " || " + right.sql + ")", std::max(left.depth, right.depth) + 1};
}

}  // namespace

TextLiteralSql text_literal_sql(std::string_view text) {
  if (text.find('\0') == std::string_view::npos) return TextLiteralSql{quote_literal(text), 1};
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t zero = text.find('\0', start);
    if (zero != start && start < text.size()) {
      parts.push_back(quote_literal(text.substr(start, zero - start)));
    }
    if (zero == std::string_view::npos) break;
    parts.emplace_back("char(0)");
    start = zero + 1;
  }
  return joined(parts, 0, parts.size());
}

}  // namespace velk::core::formula
