// A desk's sign-in at the host, hashed between two turns of the engine's lock: what changes to the
// account in between do to the outcome, and that an account left as it was is taken on the hash.
#include "core/engine/desks/desk_greeting.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include <fmt/format.h>

#include "core/engine/lived_in_testing.hpp"
#include "core/people/accounts.hpp"
#include "core/people/devices.hpp"
#include "core/people/password_hash.hpp"
#include "core/people/sign_in_log.hpp"

namespace velk::core::engine {
namespace desk_greeting_test {

using people::PasswordText;

struct DeskGreeting : LivedInFixture {
  std::int64_t clerk = 0;
  std::string token;
  std::optional<std::string> address = std::string("192.0.2.7");

  void SetUp() override {
    LivedInFixture::SetUp();
    std::lock_guard lock(engine->mutex());
    auto id =
        people::add_user(engine->database.connection, "greeter", "Gail Greeter", PasswordText("old secret 1"), "User");
    ASSERT_TRUE(id);
    clerk = *id;
    auto paired = people::add_device(engine->database.connection, "desk-pc");
    ASSERT_TRUE(paired);
    token = *paired;
  }

  SignInTry attempt(std::string_view login) { return SignInTry{login, address, {}}; }

  // The sign-in as the host makes it: looked up, hashed with the lock free, then `between` runs
  // (another desk's change landing meanwhile), then settled.
  SignInSettled sign_in(std::string_view login, std::string_view password,
                        const std::function<void(const Connection&)>& between = {}) {
    const SignInTry tried = attempt(login);
    const SignInLook look = look_up_sign_in(*engine, tried, token);
    EXPECT_TRUE(look.device);
    const PasswordText typed{std::string(password)};
    const bool matched = people::sign_in_password_matches(look.account, typed, {});
    if (between) {
      std::lock_guard lock(engine->mutex());
      between(engine->database.connection);
    }
    return settle_sign_in(*engine, tried, look, matched, typed, {});
  }

  std::int64_t logged_rows() {
    std::lock_guard lock(engine->mutex());
    return engine->database.connection.first_int64("SELECT count(*) FROM _sys_signins")->value_or(-1);
  }
};

template <class Outcome>
bool is(const SignInSettled& settled) {
  return std::holds_alternative<Outcome>(settled.outcome);
}

// An ordinary day: nothing changed between the hash and the settling, so the hash's answer stands
// and nothing is hashed again.
TEST_F(DeskGreeting, AnAccountLeftAsItWasIsJudgedByTheHash) {
  const SignInSettled in = sign_in("greeter", "old secret 1");
  ASSERT_TRUE(is<people::sign_in::SignedIn>(in));
  EXPECT_EQ(std::get<people::sign_in::SignedIn>(in.outcome).user.id, clerk);
  EXPECT_TRUE(in.created_at);
  EXPECT_FALSE(in.unlogged);
  EXPECT_TRUE(is<people::sign_in::WrongPassword>(sign_in("greeter", "not the secret")));
  EXPECT_TRUE(is<people::sign_in::UnknownLogin>(sign_in("nobody here", "old secret 1")));

  // The hash's answer is taken as it is: told it did not match, the settling does not hash again.
  const SignInTry tried = attempt("greeter");
  const SignInLook look = look_up_sign_in(*engine, tried, token);
  EXPECT_TRUE(is<people::sign_in::WrongPassword>(
      settle_sign_in(*engine, tried, look, false, PasswordText("old secret 1"), {})));
}

// What lands between the hash and the settling decides: a password replaced meanwhile lets nobody
// in with the old one and lets the new one in; a suspension or removal meanwhile stands.
TEST_F(DeskGreeting, AnAccountChangedWhileItsPasswordWasHashedIsJudgedAsItStandsNow) {
  struct Case {
    const char* name;
    const char* typed;
    std::function<void(const Connection&, std::int64_t)> change;
    bool signed_in;
    bool suspended;
  };
  const std::vector<Case> cases{
      {"the old password after a new one was set", "old secret 1",
       [](const Connection& db, std::int64_t id) {
         ASSERT_TRUE(people::change_password(db, id, PasswordText("new secret 2")));
       },
       false, false},
      {"the new password typed as it was being set", "new secret 2",
       [](const Connection& db, std::int64_t id) {
         ASSERT_TRUE(people::change_password(db, id, PasswordText("new secret 2")));
       },
       true, false},
      {"suspended meanwhile", "old secret 1",
       [](const Connection& db, std::int64_t id) { ASSERT_TRUE(people::change_user_active(db, id, false)); }, false,
       true},
      {"removed meanwhile", "old secret 1",
       [](const Connection& db, std::int64_t id) { ASSERT_TRUE(people::remove_user(db, id)); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string login = fmt::format("greeter {}", &c - cases.data());
    std::int64_t id = 0;
    {
      std::lock_guard lock(engine->mutex());
      auto added = people::add_user(engine->database.connection, login, login, PasswordText("old secret 1"), "User");
      ASSERT_TRUE(added);
      id = *added;
    }
    const SignInSettled settled = sign_in(login, c.typed, [&](const Connection& db) { c.change(db, id); });
    EXPECT_EQ(is<people::sign_in::SignedIn>(settled), c.signed_in);
    EXPECT_EQ(is<people::sign_in::Suspended>(settled), c.suspended);
  }
}

// Each try leaves its one row, the host's say over writing it heard with the outcome.
TEST_F(DeskGreeting, EveryTryIsLoggedWhereTheHostWritesItsRow) {
  const std::int64_t before = logged_rows();
  ASSERT_TRUE(is<people::sign_in::SignedIn>(sign_in("greeter", "old secret 1")));
  EXPECT_EQ(logged_rows(), before + 1);

  std::vector<people::SignInOutcome> heard;
  SignInTry quiet{"greeter", address, [&](people::SignInOutcome outcome, std::optional<std::int64_t> user) {
                    heard.push_back(outcome);
                    EXPECT_EQ(user, clerk);
                    return false;
                  }};
  const SignInLook look = look_up_sign_in(*engine, quiet, token);
  ASSERT_TRUE(
      is<people::sign_in::SignedIn>(settle_sign_in(*engine, quiet, look, true, PasswordText("old secret 1"), {})));
  EXPECT_EQ(heard, std::vector<people::SignInOutcome>{people::SignInOutcome::ok});
  EXPECT_EQ(logged_rows(), before + 1);

  // A revoked device's try is logged at the look-up, and no account is read for it.
  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(people::revoke_device_by_token(engine->database.connection, token));
  }
  const SignInLook revoked = look_up_sign_in(*engine, attempt("greeter"), token);
  EXPECT_FALSE(revoked.device);
  EXPECT_FALSE(revoked.account);
  EXPECT_EQ(logged_rows(), before + 2);
}

}  // namespace desk_greeting_test
}  // namespace velk::core::engine
