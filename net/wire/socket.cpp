// POSIX sockets behind the handle, with the time-outs the sharing wire needs.
#include "net/wire/socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fmt/core.h>

namespace velk::net {

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t SocketAddress::port() const {
  if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  return 0;
}

std::string SocketAddress::ip_text() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, text, sizeof text);
  } else if (storage.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, text, sizeof text);
  }
  return text;
}

std::string SocketAddress::text() const {
  if (storage.ss_family == AF_INET6) return fmt::format("[{}]:{}", ip_text(), port());
  return fmt::format("{}:{}", ip_text(), port());
}

bool SocketAddress::link_local_without_scope() const {
  if (storage.ss_family != AF_INET6) return false;
  const auto& a = reinterpret_cast<const sockaddr_in6&>(storage);
  return a.sin6_addr.s6_addr[0] == 0xfe && (a.sin6_addr.s6_addr[1] & 0xc0) == 0x80 && a.sin6_scope_id == 0;
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string host(text.substr(0, colon));
  const std::string_view port_text = text.substr(colon + 1);
  unsigned port = 0;
  if (port_text.empty() || port_text.size() > 5) return std::nullopt;
  for (char c : port_text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port > 65535) return std::nullopt;
  SocketAddress out;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    auto& a = reinterpret_cast<sockaddr_in6&>(out.storage);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a.sin6_addr) != 1) return std::nullopt;
    out.length = sizeof a;
    return out;
  }
  auto& a = reinterpret_cast<sockaddr_in&>(out.storage);
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return std::nullopt;
  out.length = sizeof a;
  return out;
}

void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

velk::Expected<Socket, NetError> listen_on(const SocketAddress& address) {
  Socket s(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s) return std::unexpected(NetError::from_errno(errno));
  const int on = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
      ::listen(s.fd(), 64) != 0) {
    return std::unexpected(NetError::from_errno(errno));
  }
  return s;
}

velk::Expected<Socket, NetError> accept_on(const Socket& listener) {
  for (;;) {
    const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return Socket(fd);
    if (errno != EINTR) return std::unexpected(NetError::from_errno(errno));
  }
}

velk::Expected<Socket, NetError> connect_within(const SocketAddress& address, std::chrono::milliseconds limit) {
  Socket s(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s) return std::unexpected(NetError::from_errno(errno));
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(NetError::from_errno(errno));
    pollfd p{s.fd(), POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&p, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return std::unexpected(NetError::from_errno(ETIMEDOUT));
    int failure = 0;
    socklen_t size = sizeof failure;
    if (ready < 0 || ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
    if (failure != 0) return std::unexpected(NetError::from_errno(failure));
  }
  const int flags = ::fcntl(s.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(s.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(NetError::from_errno(errno));
  }
  return s;
}

namespace {
velk::Expected<void, NetError> set_timeout(const Socket& socket, int option, std::chrono::milliseconds limit) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  if (::setsockopt(socket.fd(), SOL_SOCKET, option, &tv, sizeof tv) != 0) {
    return std::unexpected(NetError::from_errno(errno));
  }
  return {};
}
}  // namespace

velk::Expected<void, NetError> set_timeouts(const Socket& socket, std::chrono::milliseconds read,
                                            std::chrono::milliseconds write) {
  if (auto r = set_timeout(socket, SO_RCVTIMEO, read); !r) return r;
  return set_timeout(socket, SO_SNDTIMEO, write);
}

velk::Expected<void, NetError> set_read_timeout(const Socket& socket, std::chrono::milliseconds read) {
  return set_timeout(socket, SO_RCVTIMEO, read);
}

velk::Expected<void, NetError> set_no_delay(const Socket& socket) {
  const int on = 1;
  if (::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
    return std::unexpected(NetError::from_errno(errno));
  }
  return {};
}

velk::Expected<void, NetError> set_abortive_close(const Socket& socket) {
  const ::linger now{1, 0};
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_LINGER, &now, sizeof now) != 0) {
    return std::unexpected(NetError::from_errno(errno));
  }
  return {};
}

std::optional<SocketAddress> peer_of(const Socket& socket) {
  SocketAddress a;
  a.length = sizeof a.storage;
  if (::getpeername(socket.fd(), reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0) return std::nullopt;
  return a;
}

std::optional<SocketAddress> local_of(const Socket& socket) {
  SocketAddress a;
  a.length = sizeof a.storage;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0) return std::nullopt;
  return a;
}

velk::Expected<std::size_t, NetError> SocketStream::read_some(std::span<char> into) {
  for (;;) {
    const ssize_t n = ::recv(socket_.fd(), into.data(), into.size(), 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(NetError::from_errno(errno));
  }
}

velk::Expected<std::size_t, NetError> SocketStream::write_some(std::span<const char> bytes) {
  for (;;) {
    const ssize_t n = ::send(socket_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(NetError::from_errno(errno));
  }
}

}  // namespace velk::net
