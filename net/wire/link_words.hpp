// What a person reads when the link to another computer fails: what happened and what to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value/errors/command_error.hpp"
#include "core/value/said/said.hpp"
#include "net/wire/net_error.hpp"

namespace velk::net {

// The program's own words and the key the page translates them by. The kind's technical text
// (`NetError::text`, "io: Connection refused") is the journal's, never the person's: it names the
// layer that failed, not what happened to them or what they can do about it.
struct LinkWords {
  std::string text;
  std::optional<core::value::Said> said;
};

// A failure met while dialling, pairing with or signing in to `peer` (what the person calls the
// other computer: its name, else its address). A refusal made in words keeps its own.
LinkWords link_words(const NetError& error, std::string_view peer);

// The same, as the refusal the page is answered.
core::value::CommandError link_refusal(const NetError& error, std::string_view peer);

// A request on a signed-in link that `peer` answered in a way this computer could not read: it may
// or may not have been carried out, and the person is told so.
core::value::CommandError garbled_reply(std::string_view peer);

// A request too large for one frame, refused before any of it is written: `limit` in bytes.
core::value::CommandError request_too_large(std::string_view peer, std::uint64_t limit);

}  // namespace velk::net
