// Accounts on a real database file: creating with its checks, listing, deleting, suspending, re-roling.
#include "core/people/accounts.hpp"

#include "core/people/people_db_testing.hpp"
#include "core/people/sign_in_check.hpp"

namespace velk::core::people {
namespace accounts_test {

using testing::refusal_key;
using testing::refusal_kind;

struct Accounts : testing::PeopleDb {
  velk::Expected<std::int64_t, CoreError> add(std::string_view login, std::string_view password = "long enough",
                                              std::string_view role = "User", std::string_view name = "Someone") {
    return add_user(db(), login, name, PasswordText(std::string(password)), role);
  }
};

TEST_F(Accounts, CreateTrimsAndListsTheNewAccount) {
  auto id = add_user(db(), " \t clerk \u00a0", "\u2003 Carl Clerk ", PasswordText("long enough"), "User");
  ASSERT_TRUE(id) << id.error().text();
  auto users = read_users(db());
  ASSERT_TRUE(users);
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ((*users)[0], (User{*id, "clerk", "Carl Clerk", true, false, "User"}));
  // Only the hash is stored, in the format and costs of a new hash.
  auto stored = db().first_text("SELECT password_hash FROM _sys_users WHERE id = ?1", *id).value();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
  EXPECT_EQ(stored->find("long enough"), std::string::npos);
}

TEST_F(Accounts, RefusalsInTheirOrderWriteNothing) {
  ASSERT_TRUE(add("Clerk"));
  struct Case {
    std::string login, name, password, role, key, kind;
  };
  for (const Case& c : {
           Case{"  ", "N", "short", "nobody", "people.needsLogin", "invalid"},
           Case{"x", " \u3000", "short", "nobody", "people.needsName", "invalid"},
           Case{"x", "N", "seven77", "nobody", "people.shortPassword", "invalid"},
           Case{"x", "N", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "User", "people.shortPassword",
                "invalid"},
           Case{"clerk", "N", "long enough", "nobody", "people.noSuchRole", "invalid"},
           Case{"x", "N", "long enough", "administrator", "people.noSuchRole", "invalid"},
           Case{"x", "N", "long enough", "User ", "people.noSuchRole", "invalid"},
           Case{" CLERK ", "N", "long enough", "User", "people.loginTaken", "conflict"},
       }) {
    SCOPED_TRACE(c.login + "/" + c.role);
    auto r = add_user(db(), c.login, c.name, PasswordText(c.password), c.role);
    EXPECT_EQ(refusal_key(r), c.key);
    EXPECT_EQ(refusal_kind(r), c.kind);
    EXPECT_EQ(count("SELECT count(*) FROM _sys_users"), 1);
    // The password never shows in what a refusal says.
    if (!r && c.password.size() > 3) {
      EXPECT_EQ(r.error().text().find(c.password), std::string::npos);
    }
  }
  // The taken login is named as stored, not as sent; the role as sent.
  auto taken = add("CLERK");
  EXPECT_EQ(taken.error().text(), "a user with the login 'Clerk' already exists");
  EXPECT_EQ(testing::said_of(taken.error())->params.at("login"), "Clerk");
  EXPECT_EQ(add("y", "long enough", "User ").error().text(), "no role called 'User '");
}

TEST_F(Accounts, EdgesOfLengthAndCase) {
  EXPECT_TRUE(add("eight", "12345678"));
  EXPECT_TRUE(add("blanks", "        "));
  // Letters outside ASCII differ by case.
  EXPECT_TRUE(add("\xc3\x89mile"));
  EXPECT_TRUE(add("\xc3\xa9mile"));
}

TEST_F(Accounts, AccountAndRoleAreWrittenTogether) {
  // The role's insert fails: the account must not stay behind without a role.
  ASSERT_TRUE(
      db().exec("CREATE TRIGGER refuse_role BEFORE INSERT ON _sys_user_roles BEGIN SELECT RAISE(ABORT, 'no'); END"));
  EXPECT_FALSE(add("lonely"));
  EXPECT_EQ(count("SELECT count(*) FROM _sys_users"), 0);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(Accounts, ListingWorksOutAdminAndFirstRole) {
  ASSERT_TRUE(db().exec("INSERT INTO _sys_roles (id, name, is_admin) VALUES (3, 'Bookkeeper', 0), (4, 'Auditor', 0)"));
  const auto both = add("both", "long enough", "User", "b both").value();
  const auto none = add("none", "long enough", "User", "a none").value();
  const auto two = add("two", "long enough", "Bookkeeper", "C two").value();
  ASSERT_TRUE(db().run("INSERT INTO _sys_user_roles (user_id, role_id) VALUES (?1, 1)", both));
  ASSERT_TRUE(db().run("DELETE FROM _sys_user_roles WHERE user_id = ?1", none));
  ASSERT_TRUE(db().run("INSERT INTO _sys_user_roles (user_id, role_id) VALUES (?1, 4)", two));
  auto users = read_users(db()).value();
  ASSERT_EQ(users.size(), 3u);
  // Byte order of display names: capitals first.
  EXPECT_EQ(users[0], (User{two, "two", "C two", true, false, "Auditor"}));
  EXPECT_EQ(users[1], (User{none, "none", "a none", true, false, ""}));
  EXPECT_EQ(users[2], (User{both, "both", "b both", true, true, "Administrator"}));
  auto roles = read_roles(db()).value();
  ASSERT_EQ(roles.size(), 4u);
  EXPECT_EQ(roles[0].name, "Administrator");
  EXPECT_EQ(roles[1].name, "Auditor");
  EXPECT_EQ(roles[3].name, "User");
}

TEST_F(Accounts, DeleteSuspendAndReRole) {
  const auto first = add("first").value();
  ASSERT_TRUE(remove_user(db(), first));
  EXPECT_EQ(refusal_key(remove_user(db(), first)), "people.noSuchUser");
  EXPECT_EQ(remove_user(db(), first).error().text(), "no user with id " + std::to_string(first));
  EXPECT_EQ(count("SELECT count(*) FROM _sys_user_roles"), 0) << "the roles go with the account";
  // Ids are never given out twice.
  const auto second = add("second").value();
  EXPECT_GT(second, first);

  ASSERT_TRUE(change_user_active(db(), second, false));
  ASSERT_TRUE(change_user_active(db(), second, false)) << "the same value again matches the row";
  EXPECT_FALSE(read_users(db()).value()[0].is_active);
  EXPECT_EQ(refusal_key(change_user_active(db(), 999, true)), "people.noSuchUser");

  ASSERT_TRUE(db().exec("INSERT INTO _sys_roles (id, name, is_admin) VALUES (3, 'Extra', 0)"));
  ASSERT_TRUE(db().run("INSERT INTO _sys_user_roles (user_id, role_id) VALUES (?1, 3)", second));
  ASSERT_TRUE(change_user_role(db(), second, "Administrator"));
  EXPECT_EQ(count("SELECT count(*) FROM _sys_user_roles"), 1);
  EXPECT_TRUE(read_users(db()).value()[0].is_admin);
  // An unknown role is reported before an unknown account.
  EXPECT_EQ(refusal_key(change_user_role(db(), 999, "Nobody")), "people.noSuchRole");
  EXPECT_EQ(refusal_key(change_user_role(db(), 999, "User")), "people.noSuchUser");
  EXPECT_FALSE(db().in_transaction());
}

}  // namespace accounts_test
}  // namespace velk::core::people
