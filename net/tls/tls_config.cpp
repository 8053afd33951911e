// Building the SSL contexts; the desk's verify callback compares the leaf with the pinned fingerprint.
#include "net/tls/tls_config.hpp"

namespace velk::net {
namespace {

NetError config_failed() { return NetError::protocol("TLS configuration failed: " + ossl::last_error()); }

int pinned_check(X509_STORE_CTX* store, void* arg) {
  auto* pin = static_cast<PinnedServerIdentity*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (leaf == nullptr) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  unsigned char* der = nullptr;
  const int size = i2d_X509(leaf, &der);
  if (size <= 0) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  std::string fingerprint = certificate_fingerprint(std::string_view(reinterpret_cast<char*>(der), size));
  OPENSSL_free(der);
  if (pin->judge(std::move(fingerprint))) return 1;
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  return 0;
}

bool limit_versions(SSL_CTX* ctx) {
  return SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
         SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) == 1;
}

}  // namespace

std::optional<std::string> PinnedServerIdentity::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

bool PinnedServerIdentity::judge(std::string fingerprint) {
  std::lock_guard lock(mutex_);
  const bool ok = !expected_ || *expected_ == fingerprint;
  seen_ = std::move(fingerprint);
  refused_ = !ok;
  return ok;
}

bool PinnedServerIdentity::refused_last() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

velk::Expected<std::shared_ptr<ServerTls>, NetError> server_tls_config(const HostIdentity& identity) {
  ossl::Ctx ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || !limit_versions(ctx.get())) return std::unexpected(config_failed());
  const auto* cert_bytes = reinterpret_cast<const unsigned char*>(identity.certificate.data());
  ossl::Cert cert(d2i_X509(nullptr, &cert_bytes, static_cast<long>(identity.certificate.size())));
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(identity.key.data());
  ossl::Key key(d2i_AutoPrivateKey(nullptr, &key_bytes, static_cast<long>(identity.key.size())));
  if (!cert || !key || SSL_CTX_use_certificate(ctx.get(), cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1 || SSL_CTX_check_private_key(ctx.get()) != 1) {
    return std::unexpected(config_failed());
  }
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  // A connection's read and write buffers (about 17 KB each) are let go of while it has nothing
  // under way: a host holds two connections for every desk, and most desks are quiet.
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_RELEASE_BUFFERS);
  return std::make_shared<ServerTls>(ServerTls{std::move(ctx)});
}

velk::Expected<std::shared_ptr<ClientTls>, NetError> client_tls_config(std::optional<std::string> expected) {
  ossl::Ctx ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx || !limit_versions(ctx.get())) return std::unexpected(config_failed());
  auto pin = std::make_shared<PinnedServerIdentity>(std::move(expected));
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // Replaces the chain check as a whole: no authority, dates or names, only the pinned digest.
  SSL_CTX_set_cert_verify_callback(ctx.get(), pinned_check, pin.get());
  SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  return std::make_shared<ClientTls>(ClientTls{std::move(ctx), std::move(pin)});
}

}  // namespace velk::net
