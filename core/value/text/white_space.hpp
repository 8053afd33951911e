// Unicode white space, and trimming a text of any class of characters at both ends.
#pragma once

#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::value {

// The Unicode White_Space property: U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);

// The text without the characters `is_space` says yes to at either end. A byte sequence that is
// not well formed is never space, so trimming stops at it.
std::string_view trim_code_points(std::string_view text, bool (*is_space)(char32_t));

}  // namespace velk::core::value
