// A TLS connection over a TCP socket as a byte stream, on either side.
#pragma once

#include <chrono>
#include <memory>

#include "net/tls/tls_config.hpp"
#include "net/wire/socket.hpp"

namespace velk::net {

class TlsStream : public ByteStream {
 public:
  // Runs the handshake within the socket's time-outs.
  static velk::Expected<std::unique_ptr<TlsStream>, NetError> accept(Socket socket, std::shared_ptr<ServerTls> tls);
  static velk::Expected<std::unique_ptr<TlsStream>, NetError> connect(Socket socket, std::shared_ptr<ClientTls> tls);

  velk::Expected<std::size_t, NetError> read_some(std::span<char> into) override;
  velk::Expected<std::size_t, NetError> write_some(std::span<const char> bytes) override;
  const Socket& socket() const { return socket_; }

  TlsStream(Socket socket, ossl::Ssl ssl, std::shared_ptr<void> keep)
      : socket_(std::move(socket)), ssl_(std::move(ssl)), keep_(std::move(keep)) {}

 private:
  NetError failure(int result);
  Socket socket_;
  ossl::Ssl ssl_;
  std::shared_ptr<void> keep_;  // the context the connection was made with
};

}  // namespace velk::net
