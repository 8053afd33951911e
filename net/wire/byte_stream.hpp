// ByteStream: the two calls the frame code needs of a connection, over a socket or over TLS.
#pragma once

#include <cstddef>
#include <span>

#include "core/expected.hpp"
#include "net/wire/net_error.hpp"

namespace velk::net {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Some bytes, 0 when the peer has closed the stream, or the error (a time-out among them).
  virtual velk::Expected<std::size_t, NetError> read_some(std::span<char> into) = 0;
  // Some of the bytes; 0 taken is a failure of the caller's write-all.
  virtual velk::Expected<std::size_t, NetError> write_some(std::span<const char> bytes) = 0;
};

}  // namespace velk::net
