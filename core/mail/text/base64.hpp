// Byte contents of mail records as base64 text: standard alphabet, "=" padding, strict reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/namespaces.hpp"

namespace velk::core::mail {

using ByteList = std::vector<std::uint8_t>;

// 4 x ceil(n / 3) characters, no line breaks.
std::string base64_encode(const ByteList& bytes);
std::size_t base64_size(std::size_t byte_count);

// Strict: only the standard alphabet, canonical "=" padding, a length that is a multiple of 4 and
// zero left-over bits in the last character. The error texts name the first fault:
// "Invalid symbol {byte}, offset {i}.", "Invalid input length: {n}", "Invalid padding",
// "Invalid last symbol {byte}, offset {i}.".
velk::Expected<ByteList, std::string> base64_decode(std::string_view text);

}  // namespace velk::core::mail
