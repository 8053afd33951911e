// Whether a column's name names a year, so that its whole numbers are shown without a separator.
#pragma once

#include <string_view>

namespace velk::import {

// The name is split into words (at characters that are neither letters nor digits, which are
// dropped, at a lower-case letter followed by an upper-case one, and between letters and
// non-letters), each lower-cased character by character. It names a year when one word is a year
// word in one of the languages known here, or a word of letters only ends in one ("fiscalyear").
bool is_year_name(std::string_view name);

}  // namespace velk::import
