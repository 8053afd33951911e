// TLS 1.2/1.3 settings of the host and of the desk, and the desk's pin on the host's certificate.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/expected.hpp"
#include "net/tls/identity.hpp"
#include "net/tls/ossl_handles.hpp"
#include "net/wire/net_error.hpp"

namespace velk::net {

inline constexpr std::string_view pin_mismatch_text =
    "this is not the computer you paired with — its identity has changed";

// The desk's check of the host's certificate: only the leaf's SHA-256 decides.
class PinnedServerIdentity {
 public:
  explicit PinnedServerIdentity(std::optional<std::string> expected) : expected_(std::move(expected)) {}
  const std::optional<std::string>& expected() const { return expected_; }
  std::optional<std::string> seen() const;
  // Notes the fingerprint and says whether it may be accepted.
  bool judge(std::string fingerprint);
  bool refused_last() const;

 private:
  std::optional<std::string> expected_;
  mutable std::mutex mutex_;
  std::optional<std::string> seen_;
  bool refused_ = false;
};

struct ServerTls {
  ossl::Ctx ctx;
};
struct ClientTls {
  ossl::Ctx ctx;
  std::shared_ptr<PinnedServerIdentity> pin;
};

velk::Expected<std::shared_ptr<ServerTls>, NetError> server_tls_config(const HostIdentity& identity);
velk::Expected<std::shared_ptr<ClientTls>, NetError> client_tls_config(std::optional<std::string> expected);

}  // namespace velk::net
