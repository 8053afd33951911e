// The quoting every name and literal goes through before it becomes part of SQL text.
#include "core/db/sqlite/quote.hpp"

namespace velk::core::db {
namespace {

std::string wrap(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

}  // namespace

std::string quote_ident(std::string_view name) { return wrap(name, '"'); }

std::string qualified_column(std::string_view alias, std::string_view column) {
  return quote_ident(alias) + "." + quote_ident(column);
}

std::string quote_literal(std::string_view text) { return wrap(text, '\''); }

}  // namespace velk::core::db
