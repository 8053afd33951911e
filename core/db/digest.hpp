// SHA-256 digests as lower-case hexadecimal text.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::db {

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace velk::core::db
