// Trimming of Unicode white space at both ends of a UTF-8 text.
#pragma once

#include <string_view>

namespace velk::app {

// The text without the characters of the Unicode White_Space property at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace velk::app
