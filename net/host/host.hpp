// The sharing host: a listener thread accepting desks, one thread per desk serving its requests.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "core/expected.hpp"
#include "net/host/connection_threads.hpp"
#include "net/host/host_state.hpp"
#include "net/wire/socket.hpp"

namespace velk::net {

// Stops the host when dropped: the listener is woken and joined, then every connection is woken
// and its thread joined, so none outlives the sharing window's hold on the database.
class HostHandle {
 public:
  HostHandle(std::shared_ptr<HostState> state, SocketAddress address, std::thread listener,
             std::shared_ptr<std::atomic<bool>> running, std::shared_ptr<ConnectionThreads> connections)
      : state_(std::move(state)),
        address_(address),
        listener_(std::move(listener)),
        running_(std::move(running)),
        connections_(std::move(connections)) {}
  HostHandle(HostHandle&&) = default;
  HostHandle& operator=(HostHandle&&) = delete;
  ~HostHandle();

  const std::shared_ptr<HostState>& state() const { return state_; }
  const SocketAddress& address() const { return address_; }

 private:
  std::shared_ptr<HostState> state_;
  SocketAddress address_;
  std::thread listener_;
  std::shared_ptr<std::atomic<bool>> running_;
  std::shared_ptr<ConnectionThreads> connections_;
};

// Starts accepting on a bound, listening socket.
velk::Expected<HostHandle, NetError> start_listener(Socket listener, std::shared_ptr<HostState> state);

// One accepted desk, from TLS set-up to the end of its requests (run on the desk's own thread,
// which the host's stop joins).
// `ticket`: the connection's place in the host's handshake room, left once its greeting has come.
void serve_connection(Socket socket, std::shared_ptr<HostState> state, std::uint64_t ticket);

}  // namespace velk::net
