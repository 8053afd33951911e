// Argon2id password hashes in the PHC string format, and the random codes of devices and pairing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/people/password_text.hpp"
#include "core/people/work_memory_pool.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

// Where random bytes come from; tests hand in a source that fails.
using RandomSource = velk::Expected<void, CoreError> (*)(std::span<unsigned char>);

// The costs a hash is made with: Argon2id v19, 19456 KiB, 2 passes, 1 lane, 16-byte salt, 32-byte hash.
inline constexpr std::uint32_t hash_memory_kib = 19456;
inline constexpr std::uint32_t hash_passes = 2;
inline constexpr std::uint32_t hash_lanes = 1;

// The costs a stored string may name before it is verified; a crafted file could otherwise make
// one sign-in attempt take gigabytes or minutes.
inline constexpr std::uint32_t max_memory_kib = 256 * 1024;
inline constexpr std::uint32_t max_passes = 10;
inline constexpr std::uint32_t max_lanes = 8;

// The costs a PHC string names, when it reads as an Argon2 string within the caps.
struct PhcCosts {
  std::string algorithm;  // "argon2id", "argon2i" or "argon2d"
  std::uint32_t version = 0;
  std::uint32_t memory_kib = 0;
  std::uint32_t passes = 0;
  std::uint32_t lanes = 0;
};
std::optional<PhcCosts> read_phc_costs(std::string_view phc);

// A new salt each time; a failed random source fails the hashing.
velk::Expected<std::string, CoreError> hash_password(const PasswordText& password, RandomSource random);
velk::Expected<std::string, CoreError> hash_password(const PasswordText& password);

// Whether the password matches the string, with the costs the string names. A string that does not
// read, or names costs over the caps, matches no password and costs no hashing.
bool password_matches(std::string_view phc, const PasswordText& password);
// The same, hashing in the lent buffer when it is large enough for the costs the string names
// (an empty lease, or a string naming more memory, maps its own for the one hash).
bool password_matches(std::string_view phc, const PasswordText& password, const WorkMemoryPool::Lease& memory);

// Spends the work of one verification against a string no password is known to match, so a check
// without a stored string takes as long as one with.
void spend_verification(const PasswordText& password);
void spend_verification(const PasswordText& password, const WorkMemoryPool::Lease& memory);
// The string spend_verification checks against: it reads, with the costs of a hash of ours.
std::string_view comparison_phc();

// 20 characters of "23456789ABCDEFGHJKMNPQRSTVWXYZ"; and four, "-", four.
velk::Expected<std::string, CoreError> random_code(RandomSource random);
velk::Expected<std::string, CoreError> random_code();
velk::Expected<std::string, CoreError> short_random_code(RandomSource random);
velk::Expected<std::string, CoreError> short_random_code();

// Passwords count in Unicode scalar values and need at least 8.
bool password_long_enough(const PasswordText& password);
CoreError short_password_error();

}  // namespace velk::core::people
