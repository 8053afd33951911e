// UTF-8 checks and the lenient reading that turns each invalid sequence into U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::value {

bool is_valid_utf8(std::string_view bytes);

// The bytes unchanged when they are valid UTF-8; otherwise a copy with every maximal invalid
// subpart replaced by U+FFFD, the way ICU and the standard's best practice read them.
std::string lossy_utf8(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t utf8_length(std::string_view text);

// Trims Unicode White_Space from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// Equal when the letters A to Z are compared without regard to case and every other byte exactly.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace velk::core::value
