// Trimming of texts the app reads: Unicode white space by core's rule, and link white space.
#pragma once

#include <string_view>

#include "core/value/text/utf8.hpp"

namespace velk::app {

using core::value::trim_white_space;

// Link white space (Unicode white space except U+0085, and U+FEFF) removed at both ends: the
// trimming every link text gets.
std::string_view trim_link_space(std::string_view text);
// Whether any character of link white space stands anywhere in the text.
bool holds_link_space(std::string_view text);

}  // namespace velk::app
