// The TLS handshake on each side and the mapping of OpenSSL's results to the wire's errors.
#include "net/tls/tls_stream.hpp"

#include "core/value/said/said_build.hpp"

#include <cerrno>

namespace velk::net {

NetError TlsStream::failure(int result) {
  const int code = SSL_get_error(ssl_.get(), result);
  switch (code) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: ERR_clear_error(); return NetError::from_errno(EAGAIN);
    case SSL_ERROR_ZERO_RETURN:
      ERR_clear_error();
      return NetError::io("unexpected end of file", net_error::IoKind::closed);
    case SSL_ERROR_SYSCALL: {
      const int saved = errno;
      ERR_clear_error();
      if (saved == 0) return NetError::io("unexpected end of file", net_error::IoKind::closed);
      return NetError::from_errno(saved);
    }
    default: return NetError::tls(ossl::last_error());
  }
}

velk::Expected<std::unique_ptr<TlsStream>, NetError> TlsStream::accept(Socket socket, std::shared_ptr<ServerTls> tls) {
  ossl::Ssl ssl(SSL_new(tls->ctx.get()));
  if (!ssl || SSL_set_fd(ssl.get(), socket.fd()) != 1) return std::unexpected(NetError::tls(ossl::last_error()));
  auto stream = std::make_unique<TlsStream>(std::move(socket), std::move(ssl), tls);
  const int r = SSL_accept(stream->ssl_.get());
  if (r != 1) return std::unexpected(stream->failure(r));
  return stream;
}

velk::Expected<std::unique_ptr<TlsStream>, NetError> TlsStream::connect(Socket socket, std::shared_ptr<ClientTls> tls) {
  ossl::Ssl ssl(SSL_new(tls->ctx.get()));
  if (!ssl || SSL_set_fd(ssl.get(), socket.fd()) != 1) return std::unexpected(NetError::tls(ossl::last_error()));
  if (SSL_set_tlsext_host_name(ssl.get(), "velk-host") != 1) {
    return std::unexpected(NetError::protocol("bad server name: " + ossl::last_error()));
  }
  auto pin = tls->pin;
  auto stream = std::make_unique<TlsStream>(std::move(socket), std::move(ssl), tls);
  const int r = SSL_connect(stream->ssl_.get());
  if (r != 1) {
    NetError error = stream->failure(r);
    if (pin->refused_last())
      return std::unexpected(
          NetError::refused(std::string(pin_mismatch_text), core::value::said("net.identityChanged")));
    return std::unexpected(std::move(error));
  }
  if (!pin->seen()) return std::unexpected(NetError::protocol("the server presented no certificate"));
  return stream;
}

velk::Expected<std::size_t, NetError> TlsStream::read_some(std::span<char> into) {
  std::size_t got = 0;
  ERR_clear_error();
  const int r = SSL_read_ex(ssl_.get(), into.data(), into.size(), &got);
  if (r == 1) return got;
  if (SSL_get_error(ssl_.get(), r) == SSL_ERROR_ZERO_RETURN) return std::size_t{0};
  return std::unexpected(failure(r));
}

velk::Expected<std::size_t, NetError> TlsStream::write_some(std::span<const char> bytes) {
  std::size_t took = 0;
  ERR_clear_error();
  const int r = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &took);
  if (r == 1) return took;
  return std::unexpected(failure(r));
}

}  // namespace velk::net
