// Paired devices on a real database file: pairing, listing, revoking, the sign-in look-ups.
#include "core/people/devices.hpp"

#include "core/people/accounts.hpp"
#include "core/people/people_db_testing.hpp"
#include "core/people/sign_in_check.hpp"

namespace velk::core::people {
namespace devices_test {

using testing::refusal_key;

using Devices = testing::PeopleDb;

TEST_F(Devices, PairListAndLookUp) {
  auto token = add_device(db(), "  Front desk \t");
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 20u);
  EXPECT_EQ(db().first_text("SELECT token_hash FROM _sys_devices").value(), hash_token(*token));
  EXPECT_EQ(hash_token("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto list = read_devices(db()).value();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Front desk");
  EXPECT_FALSE(list[0].last_seen);
  EXPECT_FALSE(list[0].revoked);
  // The first touch answers the device as it was, then marks it seen.
  auto touched = touch_device(db(), *token).value();
  ASSERT_TRUE(touched);
  EXPECT_FALSE(touched->last_seen);
  EXPECT_TRUE(read_devices(db()).value()[0].last_seen);
  EXPECT_FALSE(touch_device(db(), "NEVERGIVENOUT2345678").value());
}

TEST_F(Devices, RefusalsAndRevoking) {
  EXPECT_EQ(add_device(db(), " \t ").error().text(), "a device needs a name");
  EXPECT_EQ(add_device(db(), "Desk",
                       [](std::span<unsigned char>) -> velk::Expected<void, CoreError> {
                         return std::unexpected(CoreError::invalid("no randomness"));
                       })
                .error()
                .text(),
            "no randomness");
  EXPECT_EQ(count("SELECT count(*) FROM _sys_devices"), 0);

  const std::string token = add_device(db(), "Desk").value();
  const auto id = read_devices(db()).value()[0].id;
  EXPECT_EQ(refusal_key(revoke_device_by_id(db(), 999)), "people.noSuchDevice");
  ASSERT_TRUE(revoke_device_by_id(db(), id));
  ASSERT_TRUE(revoke_device_by_id(db(), id)) << "revoking again succeeds";
  EXPECT_FALSE(touch_device(db(), token).value());
  EXPECT_FALSE(read_devices(db()).value()[0].last_seen) << "a revoked device is not marked seen";
  EXPECT_TRUE(device_by_token(db(), token)->revoked);

  const std::string other = add_device(db(), "Other").value();
  EXPECT_TRUE(revoke_device_by_token(db(), other).value());
  EXPECT_FALSE(revoke_device_by_token(db(), other).value());
  EXPECT_FALSE(revoke_device_by_token(db(), "NEVERGIVENOUT2345678").value());
  EXPECT_EQ(read_devices(db()).value().size(), 2u) << "revoked devices stay listed";
}

// A desk's standing before each request: its device still paired, its account the one it signed in as.
TEST_F(Devices, DeskStandingReadsDeviceAndAccountTogether) {
  add_device(db(), "Desk").value();
  add_device(db(), "Gone").value();
  const auto devices = read_devices(db()).value();
  ASSERT_TRUE(revoke_device_by_id(db(), devices[1].id));
  const auto clerk = add_user(db(), "clerk", "Carl Clerk", PasswordText("correct horse"), "User").value();
  const auto created = user_created_at(db(), clerk).value();
  ASSERT_TRUE(created);
  const auto removed = add_user(db(), "temp", "Temp", PasswordText("correct horse"), "User").value();
  ASSERT_TRUE(remove_user(db(), removed));

  struct Case {
    const char* what;
    std::int64_t device;
    std::int64_t user;
    std::optional<std::string> created_at;
    DeskStanding want;
  };
  const Case cases[] = {
      {"paired device, same account", devices[0].id, clerk, created, DeskStanding::holds},
      {"no creation time kept at sign-in", devices[0].id, clerk, std::nullopt, DeskStanding::holds},
      {"revoked device", devices[1].id, clerk, created, DeskStanding::device_revoked},
      {"unknown device", 999, clerk, created, DeskStanding::device_revoked},
      {"removed account", devices[0].id, removed, std::nullopt, DeskStanding::account_gone},
      {"account made again under the id", devices[0].id, clerk, std::string("2000-01-01 00:00:00"),
       DeskStanding::account_gone},
  };
  KeptStatements kept;
  for (const auto& c : cases) {
    EXPECT_EQ(read_desk_standing(db(), c.device, c.user, c.created_at, nullptr).value(), c.want) << c.what;
    EXPECT_EQ(read_desk_standing(db(), c.device, c.user, c.created_at, &kept).value(), c.want) << c.what << ", kept";
  }
}

}  // namespace devices_test
}  // namespace velk::core::people
