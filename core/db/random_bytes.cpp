// Bytes from the operating system's random source.
#include "core/db/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace velk::core::db {

velk::Expected<void, CoreError> fill_random(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(CoreError::invalid("the system's random source could not be read"));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace velk::core::db
