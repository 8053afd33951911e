// The proof functions, the open pairing's code check and the loopback test of a peer.
#include "net/pairing/proofs.hpp"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <string>

#include "core/engine/basics/small_routines.hpp"
#include "core/people/password_hash.hpp"
#include "net/tls/tls_digest.hpp"

namespace velk::net {
namespace {

constexpr std::string_view label_text(ProofLabel label) {
  switch (label) {
    case ProofLabel::desk_pairing: return "velk/pair/desk/proof1";
    case ProofLabel::host_pairing: return "velk/pair/host/proof1";
    case ProofLabel::desk_here: return "velk/pair-here/desk/proof1";
    case ProofLabel::host_here: return "velk/pair-here/host/proof1";
  }
  return {};
}
static_assert(label_text(ProofLabel::desk_pairing).size() == 21 && label_text(ProofLabel::host_pairing).size() == 21);
static_assert(label_text(ProofLabel::desk_here).size() == 26 && label_text(ProofLabel::host_here).size() == 26);

void append_part(std::string& message, std::string_view part) {
  const std::uint64_t n = part.size();
  for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<char>((n >> shift) & 0xff));
  message.append(part);
}

std::string proof_with_key(std::string_view key, ProofLabel label, std::string_view fingerprint,
                           std::string_view nonce) {
  std::string message;
  append_part(message, label_text(label));
  append_part(message, fingerprint);
  append_part(message, nonce);
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  // OpenSSL's HMAC hashes a key longer than the block first, as the construction prescribes.
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), mac.data(), &length);
  return hex_text(std::string_view(reinterpret_cast<const char*>(mac.data()), length));
}

}  // namespace

std::string pairing_proof(ProofLabel label, std::string_view code, std::string_view fingerprint,
                          std::string_view nonce) {
  return proof_with_key(core::engine::normalize_code(code), label, fingerprint, nonce);
}

std::string here_proof(ProofLabel label, std::string_view secret, std::string_view fingerprint,
                       std::string_view nonce) {
  return proof_with_key(secret, label, fingerprint, nonce);
}

bool proofs_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

velk::Expected<std::string, core::value::CoreError> pairing_nonce() { return core::people::random_code(); }

velk::Expected<NewPairing, core::value::CoreError> open_pairing(MonoClock::time_point now) {
  auto shown = core::people::short_random_code();
  if (!shown) return std::unexpected(std::move(shown.error()));
  return NewPairing{OpenPairing{core::engine::normalize_code(*shown), now, pairing_attempts}, std::move(*shown)};
}

bool pairing_open(const OpenPairing& pairing, MonoClock::time_point now) {
  return pairing.attempts_left > 0 && now - pairing.opened_at <= pairing_lifetime;
}

CodeCheck check_pairing_code(OpenPairing& pairing, std::string_view fingerprint, std::string_view nonce,
                             std::string_view proof, MonoClock::time_point now) {
  if (pairing.attempts_left == 0) return code_check::UsedUp{};
  if (!pairing_open(pairing, now)) return code_check::Expired{};
  const std::string expected = pairing_proof(ProofLabel::desk_pairing, pairing.code_key, fingerprint, nonce);
  if (proofs_equal(proof, expected)) return code_check::Right{};
  --pairing.attempts_left;
  return code_check::Wrong{pairing.attempts_left};
}

bool is_loopback_peer(std::string_view address) {
  const std::string text(address);
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) return bytes[0] == 127;
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return false;
  bool zeros_to_10 = true;
  for (int i = 0; i < 10; ++i) zeros_to_10 = zeros_to_10 && bytes[i] == 0;
  if (!zeros_to_10) return false;
  bool loopback6 =
      bytes[15] == 1 && bytes[10] == 0 && bytes[11] == 0 && bytes[12] == 0 && bytes[13] == 0 && bytes[14] == 0;
  bool mapped = bytes[10] == 0xff && bytes[11] == 0xff && bytes[12] == 127;
  return loopback6 || mapped;
}

}  // namespace velk::net
