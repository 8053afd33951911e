// Pairing proofs, the open code's window and attempts, and which peers count as this computer.
#include "net/pairing/proofs.hpp"

#include <gtest/gtest.h>

namespace velk::net {
namespace proofs_test {

const std::string fp(64, 'a');

TEST(Proofs, TheCodeIsNormalisedAndTheSecretIsNot) {
  const auto shown = pairing_proof(ProofLabel::desk_pairing, "ABCD-EFGH", fp, "N");
  EXPECT_EQ(shown.size(), 64u);
  EXPECT_EQ(pairing_proof(ProofLabel::desk_pairing, " abcdefgh ", fp, "N"), shown);
  EXPECT_NE(pairing_proof(ProofLabel::host_pairing, "ABCD-EFGH", fp, "N"), shown);
  EXPECT_NE(pairing_proof(ProofLabel::desk_pairing, "ABCD-EFGH", std::string(64, 'b'), "N"), shown);
  EXPECT_NE(here_proof(ProofLabel::desk_here, "secret", fp, "N"), here_proof(ProofLabel::desk_here, "SECRET", fp, "N"));
  EXPECT_NE(here_proof(ProofLabel::desk_here, "ABCDEFGH", fp, "N"), shown);
  EXPECT_TRUE(proofs_equal(shown, shown));
  EXPECT_FALSE(proofs_equal(shown, shown.substr(1)));
  std::string changed = shown;
  changed[63] = changed[63] == '0' ? '1' : '0';
  EXPECT_FALSE(proofs_equal(shown, changed));
}

TEST(Proofs, ACodeHasNineHundredSecondsAndThreeAttempts) {
  const auto t0 = MonoClock::time_point{} + std::chrono::hours{1};
  auto made = open_pairing(t0);
  ASSERT_TRUE(made);
  OpenPairing& p = made->pairing;
  const auto right = pairing_proof(ProofLabel::desk_pairing, made->shown_code, fp, "N");
  EXPECT_TRUE(std::holds_alternative<code_check::Right>(check_pairing_code(p, fp, "N", right, t0 + pairing_lifetime)));
  EXPECT_EQ(p.attempts_left, 3u);
  EXPECT_TRUE(std::holds_alternative<code_check::Expired>(
      check_pairing_code(p, fp, "N", right, t0 + pairing_lifetime + std::chrono::milliseconds{1})));
  for (std::uint32_t left : {2u, 1u, 0u}) {
    auto wrong = check_pairing_code(p, fp, "N", std::string(64, '0'), t0);
    ASSERT_TRUE(std::holds_alternative<code_check::Wrong>(wrong));
    EXPECT_EQ(std::get<code_check::Wrong>(wrong).attempts_left, left);
  }
  // Used up by its wrong tries, which is told apart from its time running out.
  EXPECT_TRUE(std::holds_alternative<code_check::UsedUp>(check_pairing_code(p, fp, "N", right, t0)));
  EXPECT_TRUE(std::holds_alternative<code_check::UsedUp>(
      check_pairing_code(p, fp, "N", right, t0 + pairing_lifetime + std::chrono::seconds{1})));
  EXPECT_FALSE(pairing_open(p, t0));
}

TEST(Proofs, LoopbackPeers) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},    {"127.0.0.2", true},        {"::1", true},  {"::ffff:127.0.0.1", true},
      {"192.168.1.5", false}, {"::ffff:10.0.0.1", false}, {"::2", false}, {"not an address", false},
  };
  for (auto [address, loopback] : cases) EXPECT_EQ(is_loopback_peer(address), loopback) << address;
}

}  // namespace proofs_test
}  // namespace velk::net
