// A script's source for the content security policy, worked out from its bytes.
#pragma once

#include <span>
#include <string>

namespace velk::shell {

// "'sha256-" + Base64 of the SHA-256 digest + "'".
std::string script_hash_source(std::span<const unsigned char> bytes);

}  // namespace velk::shell
