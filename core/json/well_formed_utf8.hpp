// UTF-8 well-formedness, as strings read from JSON text and written paths must have it.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::json {

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogate code points, nothing above U+10FFFF.
bool valid_utf8(std::string_view bytes);

// The bytes as well-formed UTF-8: each ill-formed sequence becomes U+FFFD over its maximal invalid
// subpart, the way ICU and the standard's best practice read it.
std::string mended_utf8(std::string_view bytes);

}  // namespace velk::core::json
