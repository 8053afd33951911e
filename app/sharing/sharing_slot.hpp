// A window's sharing slot: the running host of the database it has open, started and stopped here.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/sharing/sharing_records.hpp"
#include "core/engine/engine_core.hpp"
#include "net/host/host.hpp"

namespace velk::app {

struct WindowShare {
  net::HostHandle host;
  std::optional<std::string> address;       // where other computers reach the host
  std::optional<std::string> pairing_code;  // the code of the pairing begun last
};

class SharingSlot {
 public:
  // Already sharing: the status, unchanged.
  std::expected<SharingStatus, SharingError> start(std::shared_ptr<core::Engine> engine,
                                                   const std::filesystem::path& database, net::HostSettings settings = {});
  SharingStatus stop();
  SharingStatus status();
  std::expected<SharingStatus, SharingError> begin_pairing();
  std::expected<SharingStatus, SharingError> cancel_pairing();
  std::vector<DeskListing> desks();
  // The port the host listens on; none while not sharing.
  std::optional<std::uint16_t> port();

 private:
  SharingStatus status_locked();
  std::mutex lock_;
  std::optional<WindowShare> share_;
};

// The address this computer is reached at from the office network, with the port; none when the
// computer has no route out.
std::optional<std::string> reachable_address(std::uint16_t port);

}  // namespace velk::app
