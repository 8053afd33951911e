// Fresh random numbers and tokens from the operating system's random source (through OpenSSL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk::shell {

std::uint64_t random_u64();

// `bytes` random bytes written as lower-case hexadecimal digits.
std::string random_hex(std::size_t bytes);

}  // namespace velk::shell
