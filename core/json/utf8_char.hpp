// Reading one character of UTF-8 text: the one decoder every reader of UTF-8 steps with.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::json {

// One character read from UTF-8 text.
struct Utf8Char {
  char32_t code_point = 0;  // U+FFFD when the bytes are not well formed
  std::size_t length = 1;   // bytes taken, at least one
  bool valid = true;
};

// The character that starts at `at` (below text.size()). A sequence that is not well formed
// reads as U+FFFD over its maximal invalid subpart, the way ICU and the standard's best
// practice read it, so a reader stepping by `length` never skips a good character.
Utf8Char decode_utf8(std::string_view text, std::size_t at);

}  // namespace velk::core::json
