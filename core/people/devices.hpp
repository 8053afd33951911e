// Computers paired with the sharing host: pairing, listing, revoking and the checks of sign-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/people/account_records.hpp"
#include "core/people/password_hash.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

// SHA-256 of the token as 64 lower-case hexadecimal digits; only this is stored.
std::string hash_token(std::string_view token);

// The new device's token, handed out once and never stored.
velk::Expected<std::string, CoreError> add_device(const Connection& db, std::string_view name, RandomSource random);
velk::Expected<std::string, CoreError> add_device(const Connection& db, std::string_view name);
// Oldest pairing first, revoked ones too.
velk::Expected<std::vector<Device>, CoreError> read_devices(const Connection& db);
// Revoking a revoked device succeeds again; an unknown id is refused.
velk::Expected<void, CoreError> revoke_device_by_id(const Connection& db, std::int64_t device_id);
// True when this call revoked a device.
velk::Expected<bool, CoreError> revoke_device_by_token(const Connection& db, std::string_view token);
// None for a token never handed out, and for any failure of the look-up.
std::optional<Device> device_by_token(const Connection& db, std::string_view token);
// A paired device as it was before, after marking it seen now; none for a revoked or unknown one.
velk::Expected<std::optional<Device>, CoreError> touch_device(const Connection& db, std::string_view token);

// Whether a signed-in desk may still send requests: its pairing not revoked, its account not gone.
enum class DeskStanding : std::uint8_t { holds, device_revoked, account_gone };

// The device and the account read in one statement (from `kept` when given). `created_at` is the
// account's creation time read at sign-in: an account made again under the same id is another person.
velk::Expected<DeskStanding, CoreError> read_desk_standing(const Connection& db, std::int64_t device_id,
                                                           std::int64_t user_id,
                                                           const std::optional<std::string>& created_at,
                                                           KeptStatements* kept);

}  // namespace velk::core::people
