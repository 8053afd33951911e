// Trimming of Unicode white space at both ends of a UTF-8 text.
#pragma once

#include <string_view>

namespace velk::app {

// The text without the characters of the Unicode White_Space property at either end.
std::string_view trim_white_space(std::string_view text);

// Link white space (Unicode white space except U+0085, and U+FEFF) removed at both ends: the
// trimming every link text gets.
std::string_view trim_link_space(std::string_view text);
// Whether any character of link white space stands anywhere in the text.
bool holds_link_space(std::string_view text);

}  // namespace velk::app
