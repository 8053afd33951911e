// Passwords against accounts on a real database file: verifying, changing, signing in.
#include "core/people/sign_in_check.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "core/people/accounts.hpp"
#include "core/people/password_hash.hpp"
#include "core/people/people_db_testing.hpp"

namespace velk::core::people {
namespace sign_in_check_test {

using testing::refusal_key;

struct SignInChecks : testing::PeopleDb {
  std::int64_t add(std::string_view login, std::string_view role = "User") {
    return add_user(db(), login, login, PasswordText("right password"), role).value();
  }
  SignInCheck check(std::string_view login, std::string_view password) {
    return check_sign_in(db(), login, PasswordText(std::string(password))).value();
  }
};

TEST_F(SignInChecks, OutcomesOfASignIn) {
  const auto ann = add("Ann", "Administrator");
  const auto bob = add("bob");
  ASSERT_TRUE(change_user_active(db(), bob, false));
  const auto nohash = add("nohash");
  ASSERT_TRUE(db().run("UPDATE _sys_users SET password_hash = NULL WHERE id = ?1", nohash));

  auto in = check("  ann ", "right password");
  ASSERT_TRUE(std::holds_alternative<sign_in::SignedIn>(in));
  EXPECT_EQ(std::get<sign_in::SignedIn>(in).user, (User{ann, "Ann", "Ann", true, true, "Administrator"}));
  EXPECT_EQ(std::get<sign_in::WrongPassword>(check("Ann", "wrong password")).user_id, ann);
  EXPECT_EQ(std::get<sign_in::Suspended>(check("bob", "right password")).user_id, bob);
  EXPECT_EQ(std::get<sign_in::WrongPassword>(check("bob", "wrong password")).user_id, bob);
  EXPECT_TRUE(std::holds_alternative<sign_in::UnknownLogin>(check("nobody", "right password")));
  EXPECT_TRUE(std::holds_alternative<sign_in::UnknownLogin>(check("nohash", "right password")));
  EXPECT_FALSE(verify_password(db(), nohash, PasswordText("right password")).value());
  EXPECT_FALSE(verify_password(db(), 999, PasswordText("right password")).value());
}

// Through a host's pool each outcome is the one without it, and an unknown login or an account
// without a password spends its hashing in the lent buffer too, as long as a real check does.
TEST_F(SignInChecks, OutcomesAreTheSameHashingInALentBuffer) {
  add("Ann", "Administrator");
  const auto nohash = add("nohash");
  ASSERT_TRUE(db().run("UPDATE _sys_users SET password_hash = NULL WHERE id = ?1", nohash));
  WorkMemoryPool pool(1, std::size_t{hash_memory_kib} * 1024);
  const auto lease = pool.lend(std::chrono::steady_clock::now());
  ASSERT_TRUE(lease);
  struct Case {
    const char* login;
    const char* password;
  };
  for (const Case c : {Case{"ann", "right password"}, Case{"Ann", "wrong password"}, Case{"nobody", "right password"},
                       Case{"nohash", "right password"}}) {
    SCOPED_TRACE(fmt::format("{} / {}", c.login, c.password));
    std::memset(lease.data(), 0xab, lease.bytes());
    auto pooled = check_sign_in(db(), c.login, PasswordText(c.password), lease);
    ASSERT_TRUE(pooled);
    EXPECT_EQ(pooled->index(), check(c.login, c.password).index());
    EXPECT_TRUE(std::all_of(lease.data(), lease.data() + lease.bytes(), [](std::uint8_t b) { return b == 0; }))
        << "the hashing ran in the buffer, which came back wiped";
  }
}

TEST_F(SignInChecks, ExactLoginWinsOverOtherCase) {
  const auto upper = add("Kim");
  ASSERT_TRUE(db().exec("INSERT INTO _sys_users (login, display_name) VALUES ('kim', 'other kim')"));
  const auto lower = db().first_int64("SELECT id FROM _sys_users WHERE login = 'kim'").value().value();
  ASSERT_TRUE(change_password(db(), lower, PasswordText("lower password")));
  EXPECT_EQ(std::get<sign_in::SignedIn>(check("Kim", "right password")).user.id, upper);
  EXPECT_EQ(std::get<sign_in::SignedIn>(check("kim", "lower password")).user.id, lower);
  // Without a role: signed in with the empty role.
  EXPECT_EQ(std::get<sign_in::SignedIn>(check("kim", "lower password")).user.role, "");
}

TEST_F(SignInChecks, StoredStringOverTheCapsIsAWrongPassword) {
  const auto id = add("crafted");
  ASSERT_TRUE(db().run(
      "UPDATE _sys_users SET password_hash = ?2 WHERE id = ?1", id,
      "$argon2id$v=19$m=2097152,t=50,p=64$AQIDBAUGBwgJCgsMDQ4PEA$9tK6ZGZ6Wnaks0Rz5Zu7RGhHgcr0PfjDEhJWjhBzPEo"));
  EXPECT_EQ(std::get<sign_in::WrongPassword>(check("crafted", "right password")).user_id, id);
  EXPECT_FALSE(verify_password(db(), id, PasswordText("right password")).value());
}

TEST_F(SignInChecks, ChangingAPassword) {
  const auto id = add("pat");
  // Length is checked before the account, and a refusal keeps the old hash.
  EXPECT_EQ(refusal_key(change_password(db(), 999, PasswordText("seven77"))), "people.shortPassword");
  EXPECT_EQ(refusal_key(change_password(db(), 999, PasswordText("long enough"))), "people.noSuchUser");
  EXPECT_EQ(refusal_key(change_password(db(), id, PasswordText("short"))), "people.shortPassword");
  EXPECT_TRUE(verify_password(db(), id, PasswordText("right password")).value());
  ASSERT_TRUE(change_password(db(), id, PasswordText("new password")));
  EXPECT_FALSE(verify_password(db(), id, PasswordText("right password")).value());
  EXPECT_TRUE(verify_password(db(), id, PasswordText("new password")).value());
}

TEST_F(SignInChecks, CreatedAtOfAnAccount) {
  const auto id = add("dana");
  EXPECT_EQ(user_created_at(db(), id).value().value().size(), 19u);
  ASSERT_TRUE(remove_user(db(), id));
  EXPECT_FALSE(user_created_at(db(), id).value());
}

}  // namespace sign_in_check_test
}  // namespace velk::core::people
