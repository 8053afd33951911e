// The texts of the sharing layer's errors and how system errors are sorted into them.
#include "net/wire/net_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

namespace velk::net {

NetError NetError::from_errno(int code) {
  using net_error::IoKind;
  IoKind kind = IoKind::other;
  if (code == EAGAIN || code == EWOULDBLOCK || code == ETIMEDOUT) kind = IoKind::timed_out;
  if (code == ECONNRESET || code == EPIPE || code == ECONNABORTED) kind = IoKind::closed;
  return io(std::strerror(code), kind);
}

bool NetError::timed_out() const {
  const auto* e = as<net_error::Io>();
  return e != nullptr && e->kind == net_error::IoKind::timed_out;
}

bool NetError::closed() const {
  const auto* e = as<net_error::Io>();
  return e != nullptr && e->kind == net_error::IoKind::closed;
}

std::string NetError::text() const {
  struct Show {
    std::string operator()(const net_error::Io& e) const { return "io: " + e.text; }
    std::string operator()(const net_error::Protocol& e) const { return "protocol: " + e.text; }
    std::string operator()(const net_error::ProtocolMismatch& e) const {
      return fmt::format("the server speaks protocol {}, this build speaks {}", e.theirs, e.ours);
    }
    std::string operator()(const net_error::Json& e) const { return "json: " + e.text; }
    std::string operator()(const net_error::Refused& e) const { return e.message; }
    std::string operator()(const net_error::Tls& e) const { return "tls: " + e.text; }
  };
  return std::visit(Show{}, variant);
}

}  // namespace velk::net
