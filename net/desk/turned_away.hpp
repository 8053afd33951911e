// A desk that a host crowded with computers connecting turned away pairs or signs in again on its
// own, a few times, after waits that grow.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/expected.hpp"
#include "net/desk/host_link.hpp"

namespace velk::net {

// The host closed or reset the connection before it answered the greeting. A host in the middle of
// many handshakes pushes out the one that has waited longest (net/host/handshake_room.hpp) and acts
// on no greeting of a connection it pushed out, and its queue of connections not yet taken may run
// over; a host that stopped sharing closes too, and asking it again costs a moment. A host that
// answered, even with a refusal (a wrong password, a computer no longer paired, a spent code), or
// that did not answer in time, did not turn the desk away.
bool turned_away(const NetError& error);

// The wait before try `next` (the second try is 1): `crowd_pause` doubled with each try up to
// `crowd_pause_most`, from half of it to half as much again by `draw`, a fraction in [0, 1).
std::chrono::milliseconds crowd_wait(const DeskTimeouts& timeouts, std::uint32_t next, double draw);

// Sleeps the wait before try `next`, drawn afresh, so that a crowd turned away together does not
// come back together.
void wait_for_crowd(const DeskTimeouts& timeouts, std::uint32_t next);

// One dial and greeting (`attempt`), made again while the host turns the desk away, at most
// `timeouts.crowd_tries` times in all; turned away every time, the last failure comes back, which
// the person reads as the host having closed the connection unanswered, busy with other computers
// connecting (net/wire/link_words.hpp). Any other failure comes back as it was, at once: only a try
// the host never acted on is made again.
template <class T>
velk::Expected<T, NetError> while_turned_away(const DeskTimeouts& timeouts,
                                              const std::function<velk::Expected<T, NetError>()>& attempt) {
  for (std::uint32_t tried = 1;; ++tried) {
    auto got = attempt();
    if (got || !turned_away(got.error()) || tried >= timeouts.crowd_tries) return got;
    wait_for_crowd(timeouts, tried);
  }
}

}  // namespace velk::net
