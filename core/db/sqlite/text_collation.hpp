// The text order and case folding behind velk_text, velk_key and velk_fold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::db {

// Compares two UTF-8 texts (invalid sequences read as U+FFFD) under the CLDR root collation at
// tertiary strength: base letters first, then accents, then case; digits are not numeric.
// Negative, zero or positive. Allocates nothing.
int compare_text(std::string_view a, std::string_view b);

// The sort key of a text: comparing keys byte by byte gives the order of compare_text.
std::vector<std::uint8_t> collation_key(std::string_view text);

// Lower-cases a text for comparisons that ignore case: ASCII by a byte loop; other texts by the
// full Unicode lower-case mapping (ẞ becomes ß, not ss), with every Greek sigma made "σ".
std::string fold_text(std::string_view text);

// Full Unicode lower-casing under the root locale, nothing else (invalid UTF-8 read leniently).
std::string lower_text(std::string_view text);

// The order of names in listings: negative when a comes first. Lower-cased first, then byte by
// byte, so "Name" comes before "name" and both before what lower-cases after them.
int order_names(std::string_view a, std::string_view b);

}  // namespace velk::core::db
