// Whether a signed-in desk may still send requests: its pairing not revoked, its account not gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/engine.hpp"

namespace velk::net {

enum class DeskStanding { holds, device_revoked, account_gone };

// Asked before every request, under the engine lock. The answer is read from the file in one
// kept statement, and an answer that holds is kept in the engine's read memo for as long as the
// file stays unchanged, so a revocation or a removed account (a change of the file) is seen by
// the very next request. `created_at` is the account's creation time read at sign-in: an account
// made again under the same id is another person. A failed reading counts as revoked.
DeskStanding desk_standing(core::Engine& engine, std::int64_t device_id, std::int64_t user_id,
                           const std::optional<std::string>& created_at);

}  // namespace velk::net
