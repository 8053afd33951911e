// The encoding a table's text bytes point to when its header names no code page.
#pragma once

#include <optional>
#include <string_view>

#include "import/text/text_encoding.hpp"

namespace velk::import {

// For the bytes of a table's character fields: UTF-8 when they hold multi-byte UTF-8 and nothing
// else past ASCII; an encoding of another script when the encoding guesser names one; a Latin
// code page (the guesser's, or the DOS page IBM850) when its reading turns signs inside words into
// letters. None when the bytes are ASCII or read as Windows-1252 as well as anything.
std::optional<TextEncoding> dbf_code_page_hint(std::string_view sample);

}  // namespace velk::import
