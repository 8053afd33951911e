// Computers paired with the sharing host: pairing, listing, revoking and the checks of sign-in.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.hpp"
#include "core/people/account_records.hpp"
#include "core/people/password_hash.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// SHA-256 of the token as 64 lower-case hexadecimal digits; only this is stored.
std::string hash_token(std::string_view token);

// The new device's token, handed out once and never stored.
std::expected<std::string, CoreError> add_device(const Connection& db, std::string_view name, RandomSource random);
std::expected<std::string, CoreError> add_device(const Connection& db, std::string_view name);
// Oldest pairing first, revoked ones too.
std::expected<std::vector<Device>, CoreError> read_devices(const Connection& db);
// Revoking a revoked device succeeds again; an unknown id is refused.
std::expected<void, CoreError> revoke_device_by_id(const Connection& db, std::int64_t device_id);
// True when this call revoked a device.
std::expected<bool, CoreError> revoke_device_by_token(const Connection& db, std::string_view token);
// None for a token never handed out, and for any failure of the look-up.
std::optional<Device> device_by_token(const Connection& db, std::string_view token);
// A paired device as it was before, after marking it seen now; none for a revoked or unknown one.
std::expected<std::optional<Device>, CoreError> touch_device(const Connection& db, std::string_view token);
std::expected<bool, CoreError> device_still_paired(const Connection& db, std::int64_t device_id);

}  // namespace velk::core
