// Argon2id password hashes in the PHC string format, and the random codes of devices and pairing.
#include "core/people/password_hash.hpp"

#include <argon2.h>

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "core/db/random_bytes.hpp"
#include "core/value/said_build.hpp"
#include "core/value/utf8.hpp"

namespace velk::core::people {
namespace {

// Salt and hash drawn from the random source once, when this was written: they are the hash of no
// password anyone knows, so the check it stands in for can never succeed by accident.
constexpr std::string_view comparison_text =
    "$argon2id$v=19$m=19456,t=2,p=1$Vp/esryAeupFGFJZ8w$MamUlX0oTVUnA9OdX0GHtP7NusBaC3/tj37KLyNz";

// No stored string of ours is longer; a longer one is not read at all.
constexpr std::size_t max_phc_length = 512;

constexpr std::string_view code_alphabet = "23456789ABCDEFGHJKMNPQRSTVWXYZ";

// Reads "name=digits" at the front of `text` and moves past it.
std::optional<std::uint32_t> take_number(std::string_view& text, std::string_view name) {
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != '=') return std::nullopt;
  text.remove_prefix(name.size() + 1);
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<argon2_type> type_of(std::string_view algorithm) {
  if (algorithm == "argon2id") return Argon2_id;
  if (algorithm == "argon2i") return Argon2_i;
  if (algorithm == "argon2d") return Argon2_d;
  return std::nullopt;
}

}  // namespace

std::optional<PhcCosts> read_phc_costs(std::string_view phc) {
  if (phc.size() > max_phc_length) return std::nullopt;
  std::string_view rest = phc;
  if (!take(rest, '$')) return std::nullopt;
  const std::size_t name_end = rest.find('$');
  if (name_end == std::string_view::npos) return std::nullopt;
  PhcCosts costs;
  costs.algorithm = std::string(rest.substr(0, name_end));
  if (!type_of(costs.algorithm)) return std::nullopt;
  rest.remove_prefix(name_end + 1);
  // The version field is optional in the format; without it the string means version 0x10.
  costs.version = ARGON2_VERSION_10;
  if (rest.starts_with("v=")) {
    auto version = take_number(rest, "v");
    if (!version || !take(rest, '$')) return std::nullopt;
    costs.version = *version;
  }
  auto memory = take_number(rest, "m");
  if (!memory || !take(rest, ',')) return std::nullopt;
  auto passes = take_number(rest, "t");
  if (!passes || !take(rest, ',')) return std::nullopt;
  auto lanes = take_number(rest, "p");
  if (!lanes || !take(rest, '$')) return std::nullopt;
  costs.memory_kib = *memory;
  costs.passes = *passes;
  costs.lanes = *lanes;
  if (costs.version != ARGON2_VERSION_10 && costs.version != ARGON2_VERSION_13) return std::nullopt;
  if (costs.memory_kib > max_memory_kib || costs.passes > max_passes || costs.lanes > max_lanes) return std::nullopt;
  if (costs.passes == 0 || costs.lanes == 0) return std::nullopt;
  // Salt and hash follow; the library reads and checks them.
  const std::size_t salt_end = rest.find('$');
  if (salt_end == std::string_view::npos || salt_end == 0 || salt_end + 1 >= rest.size()) return std::nullopt;
  return costs;
}

velk::Expected<std::string, CoreError> hash_password(const PasswordText& password, RandomSource random) {
  std::array<unsigned char, 16> salt{};
  if (auto filled = random(salt); !filled) {
    return std::unexpected(CoreError::invalid(fmt::format("could not hash password: {}", filled.error().text())));
  }
  const std::string& text = password.reveal();
  const std::size_t length = argon2_encodedlen(hash_passes, hash_memory_kib, hash_lanes, salt.size(), 32, Argon2_id);
  std::string encoded(length, '\0');
  const int rc = argon2id_hash_encoded(hash_passes, hash_memory_kib, hash_lanes, text.data(), text.size(), salt.data(),
                                       salt.size(), 32, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) {
    return std::unexpected(CoreError::invalid(fmt::format("could not hash password: {}", argon2_error_message(rc))));
  }
  encoded.resize(encoded.find('\0'));
  return encoded;
}

velk::Expected<std::string, CoreError> hash_password(const PasswordText& password) {
  return hash_password(password, &fill_random);
}

bool password_matches(std::string_view phc, const PasswordText& password) {
  auto costs = read_phc_costs(phc);
  if (!costs) return false;
  const std::string encoded(phc);
  const std::string& text = password.reveal();
  // The library compares the hashes without stopping at the first difference.
  return argon2_verify(encoded.c_str(), text.data(), text.size(), *type_of(costs->algorithm)) == ARGON2_OK;
}

std::string_view comparison_phc() { return comparison_text; }

void spend_verification(const PasswordText& password) { (void)password_matches(comparison_phc(), password); }

velk::Expected<std::string, CoreError> random_code(RandomSource random) {
  std::array<unsigned char, 20> bytes{};
  if (auto filled = random(bytes); !filled) return std::unexpected(filled.error());
  std::string code;
  // 256 = 8 * 30 + 16: every byte is used, the first 16 letters a little more often.
  for (unsigned char b : bytes) code += code_alphabet[b % code_alphabet.size()];
  return code;
}

velk::Expected<std::string, CoreError> random_code() { return random_code(&fill_random); }

velk::Expected<std::string, CoreError> short_random_code(RandomSource random) {
  std::array<unsigned char, 8> bytes{};
  if (auto filled = random(bytes); !filled) return std::unexpected(filled.error());
  std::string code;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4) code += '-';
    code += code_alphabet[bytes[i] % code_alphabet.size()];
  }
  return code;
}

velk::Expected<std::string, CoreError> short_random_code() { return short_random_code(&fill_random); }

bool password_long_enough(const PasswordText& password) { return utf8_length(password.reveal()) >= 8; }

CoreError short_password_error() {
  return with_said(CoreError::invalid("a password needs at least 8 characters"), said("people.shortPassword"));
}

}  // namespace velk::core::people
