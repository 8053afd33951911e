// Trimming Unicode white space from texts the page or the command line sends.
#pragma once

#include <string_view>

namespace velk::shell {

// Unicode White_Space (U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028,
// U+2029, U+202F, U+205F, U+3000) removed at both ends.
std::string_view trim_unicode_space(std::string_view text);

// Link white space: the same without U+0085, with U+FEFF.
std::string_view trim_link_space(std::string_view text);

}  // namespace velk::shell
