// Small text routines: pairing-code characters, hexadecimal digits and file-name-safe text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::value {

// Appends each ASCII letter (in capitals) and each ASCII digit of the text; everything else,
// accented letters included, is dropped.
void keep_code_characters(std::string_view text, std::string& out);

// Appends each byte as two lower-case hexadecimal digits.
void hex_text(std::span<const std::uint8_t> bytes, std::string& out);

// Appends the text with control characters (U+0000-U+001F, U+007F-U+009F) and : * ? " < > |
// made "_"; slashes stay, since cutting a path is the caller's work.
void safe_file_name(std::string_view text, std::string& out);

}  // namespace velk::core::value
