// SHA-256 digests as lower-case hexadecimal text.
#include "core/db/digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <span>

#include "core/value/text/text_routines.hpp"

namespace velk::core::db {

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // One-shot digest of in-memory bytes; it fails only when the library cannot allocate.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
    size = 0;
  }
  std::string out;
  hex_text(std::span<const std::uint8_t>(digest.data(), size), out);
  return out;
}

}  // namespace velk::core::db
