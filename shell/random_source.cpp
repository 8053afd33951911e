// Random numbers for style nonces and loopback tokens.
#include "shell/random_source.hpp"

#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace velk::shell {
namespace {

void fill(unsigned char* out, std::size_t n) {
  // Without random bytes no nonce or token could be trusted, so this is fatal, not an error value.
  if (RAND_bytes(out, static_cast<int>(n)) != 1) {
    fmt::print(stderr, "Velkora: the system's random source failed\n");
    std::abort();
  }
}

}  // namespace

std::uint64_t random_u64() {
  unsigned char bytes[8];
  fill(bytes, sizeof bytes);
  std::uint64_t v = 0;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  fill(raw.data(), raw.size());
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char b : raw) out += fmt::format("{:02x}", b);
  return out;
}

}  // namespace velk::shell
