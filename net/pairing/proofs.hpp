// Pairing proofs: HMAC-SHA256 over a context label, the host's fingerprint and the desk's nonce.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::net {

// One label per kind of proof, so a proof of one kind is never valid as another.
enum class ProofLabel : std::uint8_t { desk_pairing, host_pairing, desk_here, host_here };

// Keyed by the code's normalised form.
std::string pairing_proof(ProofLabel label, std::string_view code, std::string_view fingerprint,
                          std::string_view nonce);
// Keyed by the here secret exactly as stored.
std::string here_proof(ProofLabel label, std::string_view secret, std::string_view fingerprint, std::string_view nonce);
// Same bytes, in a time that does not depend on where they differ.
bool proofs_equal(std::string_view a, std::string_view b);
velk::Expected<std::string, core::value::CoreError> pairing_nonce();

using MonoClock = std::chrono::steady_clock;
inline constexpr std::chrono::seconds pairing_lifetime{900};
inline constexpr std::uint32_t pairing_attempts = 3;

struct OpenPairing {
  std::string code_key;
  MonoClock::time_point opened_at;
  std::uint32_t attempts_left = pairing_attempts;
};
struct NewPairing {
  OpenPairing pairing;
  std::string shown_code;
};
velk::Expected<NewPairing, core::value::CoreError> open_pairing(MonoClock::time_point now);
// True while the code may still be judged: 900 s exactly still counts.
bool pairing_open(const OpenPairing& pairing, MonoClock::time_point now);

namespace code_check {
// Past its 900 seconds.
struct Expired {};
// Its wrong tries have used up its attempts: another try, even the right code, is not judged.
struct UsedUp {};
struct Right {};
struct Wrong {
  std::uint32_t attempts_left = 0;
};
}  // namespace code_check
using CodeCheck = std::variant<code_check::Expired, code_check::UsedUp, code_check::Right, code_check::Wrong>;
CodeCheck check_pairing_code(OpenPairing& pairing, std::string_view fingerprint, std::string_view nonce,
                             std::string_view proof, MonoClock::time_point now);

// 127.0.0.0/8, ::1 and ::ffff:127.x.y.z, given as text.
bool is_loopback_peer(std::string_view address);

}  // namespace velk::net
