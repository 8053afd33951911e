// SHA-256 and the lower-case hexadecimal text that fingerprints and proofs are written in.
#pragma once

#include <string>
#include <string_view>

namespace velk::net {

std::string hex_text(std::string_view bytes);
// The 32 raw bytes of the digest.
std::string sha256(std::string_view bytes);

}  // namespace velk::net
