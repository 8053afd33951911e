// Identifiers made from names: lower case, Unicode letters, digits and "_", at most 63
// characters, never an SQL keyword, never beginning with a digit, unique among those taken.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::schema {

// Lower-cased character by character; every run of other characters becomes one "_"; no "_" at
// either end; "f_" before a leading digit; cut to 63 characters. May be empty.
std::string ident_from_name(std::string_view name);

// One of SQLite's 147 keywords, ASCII letters compared without regard to case.
bool is_sql_keyword(std::string_view text);

// Equal to an entry of either list, ASCII letters compared without regard to case.
bool ident_taken(const std::vector<std::string>& first, const std::vector<std::string>& second, std::string_view text);

// The base identifier: the name's, else the fallback's, else "field"; "_" after a keyword.
std::string make_plain_ident(std::string_view name, std::string_view fallback);

// The base, or the first of base_2, base_3 ... (cut to stay within 63 characters) not taken.
std::string make_unique_ident(std::string base, const std::function<bool(std::string_view)>& taken);

// A table identifier unique among the user tables and the retired ones. SQLite refuses every
// name that begins "sqlite_", so such an identifier gets "t_" in front.
std::string make_table_ident(std::string_view name, std::string_view fallback, const std::vector<std::string>& tables,
                             const std::vector<std::string>& retired);

// A field identifier equal to no entry of the list.
std::string make_ident(std::string_view name, std::string_view fallback, const std::set<std::string>& taken);

}  // namespace velk::core::schema
