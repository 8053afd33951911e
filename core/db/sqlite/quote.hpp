// The quoting every name and literal goes through before it becomes part of SQL text.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::db {

// A name as an SQL identifier: wrapped in double quotes, each double quote inside doubled.
// Every table, column, index, view and constraint name put into SQL text goes through this.
std::string quote_ident(std::string_view name);

// A column of a table or alias: both names quoted, joined by a point.
std::string qualified_column(std::string_view alias, std::string_view column);

// A text as an SQL string literal: wrapped in single quotes, each single quote inside doubled.
// Only for statement batches that cannot take bound parameters (a migration step's SQL).
std::string quote_literal(std::string_view text);

}  // namespace velk::core::db
