// What the host does with a desk's greeting: pairing with a code, pairing here, signing in.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/expected.hpp"
#include "net/host/host_state.hpp"
#include "net/wire/byte_stream.hpp"
#include "net/wire/handshake.hpp"

namespace velk::net {

// A signed-in desk (its Welcome written), none when the desk paired or was refused (its Welcome
// written; the connection ends quietly), or the error of writing the Welcome.
velk::Expected<std::optional<SignedInDesk>, NetError> handle_greeting(const std::shared_ptr<HostState>& host,
                                                                      const Greeting& greeting, ByteStream& stream,
                                                                      const std::optional<std::string>& address,
                                                                      bool on_this_computer);

}  // namespace velk::net
