// A text written into a formula as one SQL expression.
#pragma once

#include <string>
#include <string_view>

namespace velk::core {

// The text through the literal writer; a zero character, which would end SQLite's reading of
// the literal (and of the stored SQL), is written as char(0) joined between the pieces.
std::string text_literal_sql(std::string_view text);

}  // namespace velk::core
