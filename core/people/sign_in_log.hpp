// The sign-in log: recording one attempt and listing the attempts, newest first, 50 a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/people/sign_in_records.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

inline constexpr std::uint32_t sign_in_page_size = 50;

// The paired device an attempt came from.
struct SignInDevice {
  std::int64_t id = 0;
  std::string name;
};

// The login is stored trimmed; the database stamps the time.
velk::Expected<void, CoreError> log_signin(const Connection& db, std::string_view login,
                                           std::optional<std::int64_t> user_id,
                                           const std::optional<SignInDevice>& device, SignInOutcome outcome,
                                           const std::optional<std::string>& address);

// Attempts at or after `since` (none: from the oldest), with the account's present display name.
velk::Expected<SignIns, CoreError> read_sign_ins(const Connection& db, const std::optional<std::string>& since,
                                                 std::uint32_t page);

}  // namespace velk::core::people
