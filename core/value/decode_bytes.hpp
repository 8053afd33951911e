// Bytes of a legacy or UTF-16 encoding decoded to UTF-8 by the platform's converter.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::value {

// The bytes decoded by the converter of that name; malformed and unmapped sequences become
// U+FFFD, never a control character. No byte-order mark is looked for. An unknown converter name
// reads the bytes as UTF-8, each invalid sequence made U+FFFD.
std::string decode_bytes(std::string_view bytes, const char* converter);

}  // namespace velk::core::value
