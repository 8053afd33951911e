// The desk's handshakes: pairing with a code, pairing with a window of this computer, signing in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/db/formats/program_version.hpp"
#include "core/expected.hpp"
#include "core/people/password_text.hpp"
#include "net/desk/host_link.hpp"
#include "net/desk/stored_pairing.hpp"

namespace velk::net {

// Remembers nothing; `earlier` is the desk's pairing with this host, sent as `replaces` when its
// fingerprint is the one the host presents now.
velk::Expected<StoredPairing, NetError> pair_with_code(const std::vector<SocketAddress>& addresses,
                                                       std::string_view code, std::string device_name,
                                                       const std::optional<StoredPairing>& earlier,
                                                       const DeskTimeouts& timeouts = {});
// Pairs through the here secret of the presence file, with the fingerprint pinned from the start.
velk::Expected<StoredPairing, NetError> pair_with_sharing_window(std::uint16_t port, std::string_view secret,
                                                                 const std::string& fingerprint,
                                                                 std::string device_name,
                                                                 const std::optional<StoredPairing>& earlier,
                                                                 const DeskTimeouts& timeouts = {});
velk::Expected<HostLink, NetError> sign_in(const std::vector<SocketAddress>& addresses, const StoredPairing& pairing,
                                           const std::string& login, const core::people::PasswordText& password,
                                           const DeskTimeouts& timeouts = {},
                                           std::string_view desk_version = core::db::program_version);

// The system's host name, "This computer" when it is empty.
std::string computer_name();

}  // namespace velk::net
