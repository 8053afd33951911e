// Passwords against accounts on a real database file: verifying, changing, signing in.
#include "core/people/sign_in_check.hpp"

#include "core/people/accounts.hpp"
#include "core/people/people_test_db.hpp"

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
