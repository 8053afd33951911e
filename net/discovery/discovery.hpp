// Finding sharing hosts on the office network: announcing one, browsing for the others, and the
// addresses a desk dials. The multicast DNS of mdns_discovery.cpp serves it; tests may put
// another behind the same interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "net/wire/net_error.hpp"
#include "net/wire/socket.hpp"

namespace velk::net {

inline constexpr std::string_view service_type = "_velk._tcp.local.";

struct DiscoveredHost {
  std::string instance;
  std::vector<std::string> addresses;  // IP addresses without ports, no duplicates
  std::string database;
  std::string server;
  std::string fingerprint;
  std::uint32_t protocol = 0;
  std::uint16_t port = 0;
  bool operator==(const DiscoveredHost&) const = default;
};

// What one announcement tells.
struct ServiceAnnouncement {
  std::string instance;  // the name the caller passes; its label is announced
  std::uint16_t port = 0;
  std::string database;
  std::string server;
  std::string fingerprint;
};

// A running announcement; letting go of it says goodbye on the network.
class Announcement {
 public:
  virtual ~Announcement() = default;
  virtual const std::string& full_name() const = 0;
};

class Discovery {
 public:
  virtual ~Discovery() = default;
  virtual velk::Expected<std::unique_ptr<Announcement>, NetError> publish(const ServiceAnnouncement& service) = 0;
  // Every host heard within `wait`, sorted by instance in byte order.
  virtual velk::Expected<std::vector<DiscoveredHost>, NetError> browse(std::chrono::milliseconds wait) = 0;
};

// Multicast DNS on 224.0.0.251 port 5353, each announcement and each browse on a socket of its own.
std::shared_ptr<Discovery> multicast_discovery();

// A DNS label of the name: letters and digits of any script stay, anything else becomes "-",
// dashes at either end go, at most 63 characters; "velk-host" when nothing is left.
std::string host_label(std::string_view name);

// The IPv4 addresses in order, then the IPv6 ones outside fe80::/10, each with the port.
std::vector<SocketAddress> dial_addresses(const DiscoveredHost& host);
std::optional<SocketAddress> first_dial_address(const DiscoveredHost& host);

// The address this computer's packets leave by: the route out, else the multicast group's;
// none without either. Nothing is sent.
std::optional<std::string> outbound_ipv4();

}  // namespace velk::net
