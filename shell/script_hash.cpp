// A script's source for the content security policy: the Base64 of its SHA-256 digest.
#include "shell/script_hash.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace velk::shell {

std::string script_hash_source(std::span<const unsigned char> bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(n)) + "'";
}

}  // namespace velk::shell
