// A window's connection to a sharing host: the request link, the watcher of the host's news, what
// the page is told, and the pairing it was made with; and the steps that pair and connect.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/sharing/remembered_pairings.hpp"
#include "app/sharing/sharing_records.hpp"
#include "core/expected.hpp"
#include "core/people/password_text.hpp"
#include "net/desk/host_link.hpp"

namespace velk::app {

// Members go in reverse order: the request link closes first, then the watcher is stopped and
// waited for, which closes the second connection.
struct HostConnection {
  HostConnection(std::string fingerprint, ConnectedHost status, net::HostLink request, net::HostLink watch)
      : fingerprint(std::move(fingerprint)),
        status(std::move(status)),
        latest(std::make_shared<std::atomic<std::uint64_t>>(0)),
        watcher(std::move(watch), latest, request.redials()),
        link(std::move(request)) {}

  const std::string fingerprint;  // the pairing's, which pins the host's certificate
  std::mutex status_lock;
  ConnectedHost status;
  std::shared_ptr<std::atomic<std::uint64_t>> latest;  // raised by the watcher only
  net::ClientWatcher watcher;
  std::mutex link_lock;
  net::HostLink link;

  // What the page is told; none once the watcher has ended or a request found the link broken.
  std::optional<ConnectedHost> live_status();
  std::string server();
};

// The host's addresses that read as socket addresses, else its single address.
velk::Expected<std::vector<net::SocketAddress>, SharingError> dial_candidates(const NearbyHost& host);

// Pairs with the code the host's screen shows and remembers the pairing; the answer says whether
// it could be kept beyond this run.
velk::Expected<PairedHost, SharingError> pair_and_remember(RememberedPairings& pairings, const NearbyHost& host,
                                                           std::string_view code,
                                                           const net::DeskTimeouts& timeouts = {});

// Signs in twice with the remembered pairing: the first link carries requests, the second the
// host's news. Either failure drops both. The pairing learns where the host answered.
velk::Expected<std::unique_ptr<HostConnection>, SharingError> open_host_connection(
    RememberedPairings& pairings, const NearbyHost& host, const std::string& login,
    const core::people::PasswordText& password, const net::DeskTimeouts& timeouts = {});

}  // namespace velk::app
