// A text written into a formula as one SQL expression.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::formula {

struct TextLiteralSql {
  std::string sql;
  std::size_t depth = 1;  // how deeply the SQL nests
};

// The text through the literal writer. A zero character would end SQLite's reading of the
// literal (and of the stored SQL), so each one is written as char(0) between the pieces, joined
// in a balanced tree that stays shallow however many there are.
TextLiteralSql text_literal_sql(std::string_view text);

}  // namespace velk::core::formula
