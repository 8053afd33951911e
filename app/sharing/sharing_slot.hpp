// A window's sharing slot: the running host of the database it has open, started and stopped here.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/opening/database_claim.hpp"
#include "app/sharing/sharing_records.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "net/discovery/discovery.hpp"
#include "net/host/host.hpp"

namespace velk::app {

// This window's sharing in the database's presence note; letting go of it takes the sharing out
// of the note when the note still carries this secret.
class PresenceGuard {
 public:
  PresenceGuard(std::filesystem::path database, std::string secret)
      : database_(std::move(database)), secret_(std::move(secret)) {}
  PresenceGuard(PresenceGuard&& other) noexcept
      : database_(std::move(other.database_)), secret_(std::exchange(other.secret_, std::nullopt)) {}
  PresenceGuard& operator=(PresenceGuard&&) = delete;
  PresenceGuard(const PresenceGuard&) = delete;
  PresenceGuard& operator=(const PresenceGuard&) = delete;
  ~PresenceGuard();

 private:
  std::filesystem::path database_;
  std::optional<std::string> secret_;
};

// The instance names this program's sharing windows announce now, one list for the program.
class TakenInstanceNames {
 public:
  // The name, else the name, a blank and 2, 3, ...: the first one free.
  std::string claim(const std::string& name);
  void release(const std::string& name);

 private:
  std::mutex lock_;
  std::vector<std::string> taken_;
};

// Holds a claimed instance name; letting go of it frees the name.
class InstanceName {
 public:
  InstanceName(std::shared_ptr<TakenInstanceNames> names, std::string name)
      : names_(std::move(names)), name_(std::move(name)) {}
  InstanceName(InstanceName&& other) noexcept : names_(std::move(other.names_)), name_(std::move(other.name_)) {}
  InstanceName& operator=(InstanceName&&) = delete;
  ~InstanceName() {
    if (names_) names_->release(name_);
  }
  const std::string& text() const { return name_; }

 private:
  std::shared_ptr<TakenInstanceNames> names_;
  std::string name_;
};

// What a start needs beside the engine: who shares, where they announce, the names taken.
struct ShareSetup {
  ClaimIdentity identity;
  std::shared_ptr<net::Discovery> discovery;  // none: the host runs unannounced
  std::shared_ptr<TakenInstanceNames> names = std::make_shared<TakenInstanceNames>();
  std::string display_name;  // the database's, as announced
  net::HostSettings settings;
};

// Declared so that it goes in this order: the host stops, the announcement says goodbye, the name
// is freed, and the presence note is mended last.
struct WindowShare {
  PresenceGuard presence;
  InstanceName instance;
  std::shared_ptr<net::Discovery> discovery;
  std::optional<std::string> address;               // where other computers reach the host
  std::optional<std::string> pairing_code;          // the code of the pairing begun last
  std::unique_ptr<net::Announcement> announcement;  // none when announcing failed
  net::HostHandle host;
};

class SharingSlot {
 public:
  // Already sharing: the status, unchanged.
  velk::Expected<SharingStatus, SharingError> start(std::shared_ptr<core::engine::Engine> engine,
                                                    const std::filesystem::path& database, ShareSetup setup);
  SharingStatus stop();
  SharingStatus status();
  velk::Expected<SharingStatus, SharingError> begin_pairing();
  velk::Expected<SharingStatus, SharingError> cancel_pairing();
  std::vector<DeskListing> desks();
  // Announces again under the same instance name, with the database's new name.
  void readvertise(const std::string& display_name);
  // The hosts found nearby within `wait`, this window's own host left out.
  velk::Expected<std::vector<NearbyHost>, SharingError> nearby(net::Discovery& discovery,
                                                               std::chrono::milliseconds wait);

 private:
  SharingStatus status_locked();
  std::mutex lock_;
  std::optional<WindowShare> share_;
};

// The address this computer is reached at from the office network, with the port; none when the
// computer has no route out.
std::optional<std::string> reachable_address(std::uint16_t port);

// A discovered host as the page gets it: its dial addresses as texts, the first as its address.
NearbyHost to_nearby_host(const net::DiscoveredHost& found);

}  // namespace velk::app
