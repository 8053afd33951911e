// A stored value written as an SQL literal, for the defaults and choice checks of a table's DDL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/value/sql_value.hpp"

namespace velk::core::schema {

// NULL, an integer, a real (infinities as 9e999 and -9e999, which SQLite reads back as them; NaN
// as NULL, which is what SQLite stores for it), or text in single quotes with quotes doubled;
// a blob is NULL. A text holding U+0000 has no literal: SQLite would cut the DDL there.
std::optional<std::string> sql_literal(const SqlValue& value);

inline constexpr std::string_view nul_text_refusal =
    "a text holding the character U+0000 cannot be stored in a table's design";

}  // namespace velk::core::schema
