// The formula text as Unicode code points, and the character classes the tokenizer reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::formula {

// Each invalid UTF-8 sequence becomes one U+FFFD, so positions stay well defined.
std::u32string formula_code_points(std::string_view text);

bool is_formula_space(char32_t c);
bool is_name_start(char32_t c);
bool is_name_part(char32_t c);

}  // namespace velk::core::formula
