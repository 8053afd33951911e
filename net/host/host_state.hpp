// The state a sharing host shares between its handle, its listener and its connection threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/access/caller.hpp"
#include "core/compat/desk_version.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/people/password_hash.hpp"
#include "core/people/work_memory_pool.hpp"
#include "core/protocol/command.hpp"
#include "net/host/desk_requests.hpp"
#include "net/host/handshake_room.hpp"
#include "net/pairing/proofs.hpp"
#include "net/signin/sign_in_log_limit.hpp"
#include "net/signin/sign_in_throttle.hpp"
#include "net/tls/identity.hpp"
#include "net/tls/tls_config.hpp"

namespace velk::net {

// One desk as the host's sharing screen lists it.
struct ConnectedDesk {
  std::string person;
  std::string device;
  std::optional<std::string> address;
  bool operator==(const ConnectedDesk&) const = default;
};

// The limits and clock a host runs with; tests shorten them.
struct HostSettings {
  std::chrono::milliseconds write_timeout{30000};
  std::chrono::milliseconds read_slice{200};
  std::chrono::milliseconds stall_limit{60000};
  // Connections that have not sent their whole greeting yet: how long each may take and how many
  // may wait, so peers that never speak cannot hold threads and sockets, nor keep desks out.
  HandshakeLimits handshake;
  ThrottleLimits throttle;
  LogLimits sign_in_log;
  std::function<MonoClock::time_point()> now = [] { return MonoClock::now(); };
  // Where a connection that ended with an error is told; standard error when empty.
  std::function<void(std::string_view)> report_line;
  // The office's journal, for what the person must be able to find later (a sign-in the log
  // could not keep); `report_line` when empty.
  std::function<void(std::string_view)> journal_line;
  // The version answered to desks as this host's own; tests play an older host with it.
  core::compat::DeskVersion own_version = core::compat::own_desk_version();
  // A desk's request as this host reads it, when set: tests play a host of an earlier release
  // with it, whose reader reads past the members it does not know.
  std::function<std::string(std::string_view)> read_request_as;
  // Called with each desk request once it is known to be running and before the engine is asked:
  // tests hold a request here, as a long reading on a large table would take its time.
  std::function<void(const core::protocol::Command&)> before_request;
  DeskRequestLimits desk_requests;
  // The hashing memory kept for sign-ins: how many checks at once find a buffer waiting, and how
  // long one waits unused before it is given back (the desks of an office sign in within seconds of
  // each other, at nine or when the host starts again; a lone sign-in later maps its own).
  std::size_t sign_in_buffers = 2;
  std::chrono::milliseconds sign_in_buffer_idle{10000};
};

struct HostState {
  HostState(HostIdentity identity_, std::string server_, std::filesystem::path database_path_,
            std::shared_ptr<core::engine::Engine> engine_, std::shared_ptr<ServerTls> tls_, HostSettings settings_ = {})
      : identity(std::move(identity_)),
        server(std::move(server_)),
        database_path(std::move(database_path_)),
        engine(std::move(engine_)),
        tls(std::move(tls_)),
        settings(std::move(settings_)),
        throttle(settings.throttle),
        sign_in_log(settings.sign_in_log),
        sign_in_memory(settings.sign_in_buffers, std::size_t{core::people::hash_memory_kib} * 1024),
        handshakes(settings.handshake),
        requests(random_first_link(), settings.desk_requests) {}

  const HostIdentity identity;
  const std::string server;
  const std::filesystem::path database_path;
  const std::shared_ptr<core::engine::Engine> engine;
  const std::shared_ptr<ServerTls> tls;
  const HostSettings settings;

  std::mutex pairing_lock;
  std::optional<OpenPairing> pairing;
  // The code that last paired a computer, so that a desk typing it again is told it was used,
  // not that no code is open or that it is wrong.
  std::optional<std::string> spent_code_key;
  std::mutex here_lock;
  std::optional<std::string> here_secret;
  SignInThrottle throttle;
  SignInLogLimit sign_in_log;
  // Each sign-in's 19 MiB of hashing memory, kept for the next rather than mapped afresh.
  core::people::WorkMemoryPool sign_in_memory;

  struct DeskEntry {
    ConnectedDesk desk;
    std::uint32_t connections = 0;
  };
  std::mutex desks_lock;
  std::map<std::pair<std::int64_t, std::int64_t>, DeskEntry> desks;

  HandshakeRoom handshakes;
  // The desks' recent requests, for a desk that asks on a new link how one stands.
  DeskRequests requests;

  std::atomic<bool> stopped{false};

  // The sockets of the connections still running, each as a descriptor of its own, so stopping can
  // wake them at once (their threads are then joined).
  std::mutex live_lock;
  std::map<std::uint64_t, int> live;
  std::uint64_t next_live = 0;

  MonoClock::time_point now() const { return settings.now(); }
  void report(std::string_view line) const;
  void journal(std::string_view line) const;
};

// One running connection in the host's live list, for as long as its thread serves it.
class LiveConnection {
 public:
  LiveConnection(HostState& host, int fd);
  LiveConnection(const LiveConnection&) = delete;
  LiveConnection& operator=(const LiveConnection&) = delete;
  ~LiveConnection();

 private:
  HostState& host_;
  std::uint64_t id_ = 0;
};
// Wakes every live connection: its socket is shut down, so a read or write in hand ends at once.
void wake_live_connections(HostState& host);

// A registration in the connected-desks list, released when the connection ends.
class DeskGuard {
 public:
  DeskGuard(std::shared_ptr<HostState> host, std::int64_t user_id, std::int64_t device_id)
      : host_(std::move(host)), key_(user_id, device_id) {}
  DeskGuard(DeskGuard&& other) noexcept : host_(std::move(other.host_)), key_(other.key_) {}
  DeskGuard& operator=(DeskGuard&&) = delete;
  DeskGuard(const DeskGuard&) = delete;
  ~DeskGuard() { release(); }
  // Lowers the count; the last connection of a person frees their record locks.
  void release();
  // Takes the entry out at once, whatever its count, freeing no locks.
  void forget();

 private:
  std::shared_ptr<HostState> host_;
  std::pair<std::int64_t, std::int64_t> key_;
};

DeskGuard register_desk(const std::shared_ptr<HostState>& host, std::int64_t user_id, std::int64_t device_id,
                        std::string person, std::string device, std::optional<std::string> address);
// Whether this person is signed in from this device on a connection still running.
bool desk_connected(HostState& host, std::int64_t user_id, std::int64_t device_id);
// Sorted by person, then device, as bytes.
std::vector<ConnectedDesk> host_connected_desks(HostState& host);

struct SignedInDesk {
  core::access::Caller caller;
  std::optional<std::string> created_at;
  DeskGuard guard;
  std::int64_t device_id = 0;
  // As the desk said it at sign-in, and as the older-desk steps go by it (1.6.0 when unreadable).
  std::optional<std::string> desk_version;
  core::compat::DeskVersion version = core::compat::versions::v1_6_0;
  // The host's number for this link (DeskRequests::new_link), told the desk in its Welcome.
  std::uint64_t link = 0;
};

// The pairing slot: a new code (its shown form), closing it, and the time it has left.
velk::Expected<std::string, core::value::CoreError> new_pairing_code(HostState& host);
void end_pairing(HostState& host);
std::optional<std::chrono::seconds> pairing_time_left(HostState& host);
void set_here_secret(HostState& host, std::optional<std::string> secret);

}  // namespace velk::net
