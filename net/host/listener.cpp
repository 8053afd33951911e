// Accepting desks, capping the ones still in their handshake, and stopping the listener.
#include "net/host/host.hpp"

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "core/engine/engine.hpp"
#include "core/expected.hpp"

namespace velk::net {
namespace {

// Once the last connection has gone and its thread is joined, nobody needs what the connections
// left: the read lanes their readings side by side opened, what readings kept, the pages of the
// file the engine's connections keep, and what each connection's thread freed into its malloc
// arena, which the arena keeps for the next thread to come. The host goes back towards the size it
// had idle; the next desks' readings open lanes and fill the caches again.
void give_back_idle_memory(HostState& state) {
  if (state.engine) core::engine::release_idle_memory(*state.engine);
  velk::ignore(state.sign_in_memory.give_back_all(), "how many buffers went is not needed");
  velk::ignore(::malloc_trim(0), "giving back memory is a hint");
}

void accept_desks(const Socket& listener, const std::shared_ptr<HostState>& state, const std::atomic<bool>& running,
                  ConnectionThreads& connections) {
  const int slice = static_cast<int>(std::max<std::int64_t>(1, state->settings.read_slice.count()));
  for (;;) {
    // Waking in slices lets the handshakes that ran out of time be ended while nobody connects.
    pollfd p{listener.fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, slice);
    const int polled = errno;
    if (!running.load()) return;
    state->handshakes.expire(MonoClock::now());
    velk::ignore(state->sign_in_memory.give_back_unused_since(state->now() - state->settings.sign_in_buffer_idle),
                 "how many buffers went is not needed");
    if (ready < 0 && polled != EINTR) return;
    if (ready <= 0) {
      if (connections.reap() > 0 && connections.unjoined() == 0) give_back_idle_memory(*state);
      continue;
    }
    auto accepted = accept_on(listener);
    const int failure = errno;
    if (!running.load()) return;
    if (!accepted) {
      // A peer that gave up before being taken, or a moment without descriptors, ends no host.
      if (failure == ECONNABORTED || failure == EAGAIN) continue;
      if (failure == EMFILE || failure == ENFILE || failure == ENOBUFS || failure == ENOMEM) {
        std::this_thread::sleep_for(state->settings.read_slice);
        continue;
      }
      return;
    }
    std::string address;
    if (auto peer = peer_of(*accepted)) address = peer->ip_text();
    // Each connection holds a place in the room until its whole greeting has come.
    const std::uint64_t ticket = state->handshakes.admit(::dup(accepted->fd()), address, MonoClock::now());
    connections.start([socket = std::move(*accepted), state, ticket]() mutable {
      serve_connection(std::move(socket), state, ticket);
    });
  }
}

// Left to itself, malloc gives each new thread an arena of its own up to eight for every core, and
// each arena keeps pages that a few long-lived allocations pin: a host that served 100 desks kept
// 24 MB of its own against 3 MB idle. Four arenas serve the connections as fast (sharing_load at 100
// desks) and keep a third of that. The setting is the process's, taken before the connections'
// threads start; a process that has made more arenas already keeps them.
void limit_malloc_arenas() { velk::ignore(::mallopt(M_ARENA_MAX, 4), "more arenas only take more memory"); }

}  // namespace

velk::Expected<HostHandle, NetError> start_listener(Socket listener, std::shared_ptr<HostState> state) {
  limit_malloc_arenas();
  ignore_broken_pipes();
  auto address = local_of(listener);
  if (!address) return std::unexpected(NetError::from_errno(errno));
  auto running = std::make_shared<std::atomic<bool>>(true);
  auto connections = std::make_shared<ConnectionThreads>();
  std::thread thread([listener = std::move(listener), state, running, connections]() mutable {
    accept_desks(listener, state, *running, *connections);
  });
  return HostHandle(std::move(state), *address, std::move(thread), std::move(running), std::move(connections));
}

HostHandle::~HostHandle() {
  if (!state_) return;
  running_->store(false);
  state_->stopped.store(true);
  // Wake the accept with a connection of our own, to loopback when bound to every address.
  SocketAddress wake = address_;
  if (wake.storage.ss_family == AF_INET) {
    auto& a = reinterpret_cast<sockaddr_in&>(wake.storage);
    if (a.sin_addr.s_addr == htonl(INADDR_ANY)) a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else if (wake.storage.ss_family == AF_INET6) {
    auto& a = reinterpret_cast<sockaddr_in6&>(wake.storage);
    if (IN6_IS_ADDR_UNSPECIFIED(&a.sin6_addr)) a.sin6_addr = in6addr_loopback;
  }
  velk::ignore(connect_within(wake, std::chrono::seconds{2}),
               "the wake only hurries the listener, which also sees its stop at its next wait");
  if (listener_.joinable()) listener_.join();
  // No connection starts after the listener has ended. A request in hand is finished first; after
  // the joins no thread of this host runs, in the database or in OpenSSL.
  wake_live_connections(*state_);
  connections_->join_all();
}

}  // namespace velk::net
