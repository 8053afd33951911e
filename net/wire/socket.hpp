// TCP sockets: an owning handle, listening and dialling with time-outs, and socket-address text.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/expected.hpp"
#include "net/wire/byte_stream.hpp"

namespace velk::net {

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A socket address: IPv4 or IPv6 (with its scope id) and a port.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  std::uint16_t port() const;
  // "1.2.3.4:5" or "[fe80::1]:5".
  std::string text() const;
  // The address alone, without the port.
  std::string ip_text() const;
  bool link_local_without_scope() const;
};
// "1.2.3.4:5" or "[::1]:5"; none for anything else.
std::optional<SocketAddress> parse_socket_address(std::string_view text);

// Ignores SIGPIPE for the whole program: a peer that goes away must end one connection, not the program.
void ignore_broken_pipes();

velk::Expected<Socket, NetError> listen_on(const SocketAddress& address);
velk::Expected<Socket, NetError> accept_on(const Socket& listener);
velk::Expected<Socket, NetError> connect_within(const SocketAddress& address, std::chrono::milliseconds limit);
velk::Expected<void, NetError> set_timeouts(const Socket& socket, std::chrono::milliseconds read,
                                            std::chrono::milliseconds write);
velk::Expected<void, NetError> set_read_timeout(const Socket& socket, std::chrono::milliseconds read);
velk::Expected<void, NetError> set_no_delay(const Socket& socket);
// Closing the socket then resets the connection at once and throws away what it has not sent, so
// a request still waiting in it can never reach the other end later.
velk::Expected<void, NetError> set_abortive_close(const Socket& socket);
std::optional<SocketAddress> peer_of(const Socket& socket);
std::optional<SocketAddress> local_of(const Socket& socket);

// A plain socket as a byte stream (tests of frames on a socketpair).
class SocketStream : public ByteStream {
 public:
  explicit SocketStream(Socket socket) : socket_(std::move(socket)) {}
  velk::Expected<std::size_t, NetError> read_some(std::span<char> into) override;
  velk::Expected<std::size_t, NetError> write_some(std::span<const char> bytes) override;
  const Socket& socket() const { return socket_; }

 private:
  Socket socket_;
};

}  // namespace velk::net
