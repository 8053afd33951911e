// The SQL of a column qualified by its table or alias, both names quoted.
#include "core/formula/qualified_column.hpp"

#include "core/db/quote.hpp"

namespace velk::core::formula {

std::string qualified_column(std::string_view alias, std::string_view column) {
  return quote_ident(alias) + "." + quote_ident(column);
}

}  // namespace velk::core::formula
