// NetError: the one failure value of the sharing layer, and the texts it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/value/said/said.hpp"

namespace velk::net {

namespace net_error {
// What kind of I/O failure: the request loop wakes on time-outs and ends quietly on a closed peer.
enum class IoKind : std::uint8_t { other, timed_out, closed };
struct Io {
  std::string text;
  IoKind kind = IoKind::other;
};
struct Protocol {
  std::string text;
};
struct ProtocolMismatch {
  std::uint32_t theirs = 0;
  std::uint32_t ours = 0;
};
struct Json {
  std::string text;
};
struct Refused {
  std::string message;
  std::optional<core::value::Said> said;
};
struct Tls {
  std::string text;
};
}  // namespace net_error

struct NetError {
  std::variant<net_error::Io, net_error::Protocol, net_error::ProtocolMismatch, net_error::Json, net_error::Refused,
               net_error::Tls>
      variant;

  static NetError io(std::string text, net_error::IoKind kind = net_error::IoKind::other) {
    return {net_error::Io{std::move(text), kind}};
  }
  // The operating system's error for errno `code`, told apart as time-out, closed or other.
  static NetError from_errno(int code);
  static NetError protocol(std::string text) { return {net_error::Protocol{std::move(text)}}; }
  static NetError json(std::string text) { return {net_error::Json{std::move(text)}}; }
  static NetError refused(std::string message, std::optional<core::value::Said> said = {}) {
    return {net_error::Refused{std::move(message), std::move(said)}};
  }
  static NetError tls(std::string text) { return {net_error::Tls{std::move(text)}}; }

  template <class T>
  const T* as() const {
    return std::get_if<T>(&variant);
  }
  bool timed_out() const;
  // The peer closed, reset or broke the connection: it ends without a line of its own.
  bool closed() const;
  std::string text() const;
};

}  // namespace velk::net
