// Off-machine copies: keys, confirmation, retention in the store and whose copies it may delete.
#include "core/backup/offsite_copies.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/backup/backup_status.hpp"
#include "core/backup/backup_testing.hpp"

namespace velk::core::backup {
namespace offsite_copies_test {

using testing::TestFolder;

struct Copies : ::testing::Test {
  TestFolder folder;
  std::shared_ptr<testing::MemoryStore> store = std::make_shared<testing::MemoryStore>();
  BackupSettings settings;
  std::filesystem::path snapshot = folder / "Shop-20260301-235900.vlk";
  void SetUp() override {
    settings.folder = folder.path();
    settings.store = store;
    settings.key_prefix = "backups/shop/";
    testing::write_file(snapshot, "snapshot bytes");
  }
};

TEST_F(Copies, AnUploadIsConfirmedUnderThePrefixWithItsTrailingSlashOnce) {
  EXPECT_EQ(upload_snapshot(settings, snapshot, "Shop", "id-1"),
            UploadOutcome{upload_outcome::Uploaded{"backups/shop/Shop-20260301-235900.vlk"}});
  EXPECT_EQ(store->calls,
            (std::vector<std::string>{"list backups/shop/", "upload backups/shop/Shop-20260301-235900.vlk",
                                      "list backups/shop/"}));
  EXPECT_EQ(store->objects.begin()->second.database_id, "id-1");

  settings.key_prefix = "";
  store->calls.clear();
  EXPECT_EQ(upload_snapshot(settings, snapshot, "Shop", ""),
            UploadOutcome{upload_outcome::Uploaded{"Shop-20260301-235900.vlk"}});
  EXPECT_EQ(store->calls.back(), "list ");
}

TEST_F(Copies, FailuresAreMessagesAndNeverDeleteAnything) {
  store->put("backups/shop/Shop-20200101-000000.vlk", 1);
  store->shorten_to = 3;
  EXPECT_EQ(
      upload_snapshot(settings, snapshot, "Shop", ""),
      UploadOutcome{upload_outcome::Failed{
          "backups/shop/Shop-20260301-235900.vlk arrived as 3 bytes but the snapshot is 14; the upload was truncated"}});
  store->fail_upload = true;
  EXPECT_EQ(upload_snapshot(settings, snapshot, "Shop", ""),
            UploadOutcome{upload_outcome::Failed{"could not upload to the bucket 'b' on memory: no route to host"}});
  EXPECT_EQ(store->objects.count("backups/shop/Shop-20200101-000000.vlk"), 1u);
  settings.store.reset();
  EXPECT_EQ(upload_snapshot(settings, snapshot, "Shop", ""), UploadOutcome{upload_outcome::NotConfigured{}});
  EXPECT_EQ(list_offsite_snapshots(settings, "Shop", "").error(), "no off-machine copies are configured");
}

TEST_F(Copies, RetentionDeletesOnlyThisDatabasesCopiesOldestFirst) {
  for (int i = 0; i < 110; ++i) store->put(fmt::format("backups/shop/Shop-20260301-{:06}.vlk", i), 1, "id-1");
  // Another database with the same stem and prefix, its copies tagged with its own id, and a copy
  // sent before copies were tagged that nothing shows to be this database's: neither fills this
  // one's quota, and neither is deleted.
  store->put("backups/shop/Shop-20260301-000000-02.vlk", 1, "id-other");
  store->put("backups/shop/Shop-20250101-000000.vlk", 1);
  // Keys below the prefix and other stems are no copies of this database.
  store->put("backups/shop/old/Shop-20200101-000000.vlk", 1);
  store->put("backups/shop/Shopping-20200101-000000.vlk", 1);
  ASSERT_TRUE(std::holds_alternative<upload_outcome::Uploaded>(upload_snapshot(settings, snapshot, "Shop", "id-1")));
  std::vector<std::string> deleted;
  for (const std::string& call : store->calls) {
    if (call.starts_with("delete ")) deleted.push_back(call.substr(7));
  }
  // 110 of its own plus the new one: 15 go.
  ASSERT_EQ(deleted.size(), 15u);
  EXPECT_EQ(deleted.front(), "backups/shop/Shop-20260301-000000.vlk");
  EXPECT_EQ(store->objects.count("backups/shop/Shop-20260301-000000-02.vlk"), 1u);
  EXPECT_EQ(store->objects.count("backups/shop/Shop-20250101-000000.vlk"), 1u);
  EXPECT_EQ(store->objects.count("backups/shop/old/Shop-20200101-000000.vlk"), 1u);
  EXPECT_EQ(store->objects.count("backups/shop/Shopping-20200101-000000.vlk"), 1u);
}

// Two databases of one file name in one bucket under one prefix (both defaults): each lists only
// its own copies, and neither upload writes over the other's copy of the same stamp.
TEST_F(Copies, TwoDatabasesOfOneNameNeverShareCopies) {
  store->put("backups/shop/Shop-20260301-100000.vlk", 5, "id-1");
  store->put("backups/shop/Shop-20260301-110000.vlk", 6, "id-other");
  store->put("backups/shop/Shop-20260301-120000.vlk", 7);  // untagged: sent before copies were tagged
  auto listed = [&](std::string_view id) {
    std::vector<std::string> stamps;
    for (const Snapshot& s : list_offsite_snapshots(settings, "Shop", id).value()) stamps.push_back(s.stamp);
    return stamps;
  };
  // The untagged copy is nobody's for sure: a database with an id keeps it apart, one without
  // (which cannot tell its copies by id) takes it, as it always did.
  EXPECT_EQ(listed("id-1"), (std::vector<std::string>{"20260301-100000"}));
  EXPECT_EQ(listed("id-other"), (std::vector<std::string>{"20260301-110000"}));
  EXPECT_EQ(listed(""), (std::vector<std::string>{"20260301-120000"}));
  const StoreCopies sorted = sort_offsite_copies(settings, "Shop", "id-1").value();
  ASSERT_EQ(sorted.others.size(), 2u);
  EXPECT_EQ(sorted.others[0].tags, (CopyTags{"id-other", std::nullopt}));
  EXPECT_EQ(sorted.others[1].tags, CopyTags{});

  // An upload tags its copy with the database and the computer it came from.
  settings.computer = "office-pc";
  ASSERT_TRUE(std::holds_alternative<upload_outcome::Uploaded>(upload_snapshot(settings, snapshot, "Shop", "id-1")));
  EXPECT_EQ(store->objects.at("backups/shop/Shop-20260301-235900.vlk").computer, "office-pc");
  store->remove("backups/shop/Shop-20260301-235900.vlk").value();

  // The other database's copy under the very key this snapshot would take is left whole.
  store->put("backups/shop/Shop-20260301-235900.vlk", 9, "id-other");
  const UploadOutcome refused = upload_snapshot(settings, snapshot, "Shop", "id-1");
  ASSERT_TRUE(std::holds_alternative<upload_outcome::Failed>(refused));
  EXPECT_NE(std::get<upload_outcome::Failed>(refused).message.find("another database"), std::string::npos);
  EXPECT_EQ(store->objects.at("backups/shop/Shop-20260301-235900.vlk").database_id, "id-other");
  EXPECT_EQ(store->objects.at("backups/shop/Shop-20260301-235900.vlk").listed_size, 9u);
  // Its own copy of that key (an upload tried again) is sent again.
  store->put("backups/shop/Shop-20260301-235900.vlk", 9, "id-1");
  EXPECT_TRUE(std::holds_alternative<upload_outcome::Uploaded>(upload_snapshot(settings, snapshot, "Shop", "id-1")));

  store->fail_list = true;
  EXPECT_TRUE(std::holds_alternative<upload_outcome::Failed>(upload_snapshot(settings, snapshot, "Shop", "id-1")));
}

TEST_F(Copies, TheStatusCountsThisDatabasesOwnCopiesAndReplacedCopiesOrSaysWhyItCannot) {
  const std::filesystem::path db = folder / "Shop.vlk";
  testing::write_file(db, "");  // a file with no id: its copies are the untagged ones
  testing::write_file(folder / "Shop.vlk.replaced-1.vlk", "12");
  testing::write_file(folder / "Shop.vlk.replaced-10.vlk", "123");
  store->put("backups/shop/Shop-20200101-000000.vlk", 1);
  store->put("backups/shop/Shop-20200102-000000.vlk", 1, "id-other");
  store->put("backups/shop/Shopping-20200101-000000.vlk", 1);
  store->put("backups/shop/notes.txt", 1);
  BackupStatus status = read_backup_status(db, settings);
  EXPECT_EQ(status.snapshots, 1u);
  EXPECT_EQ(status.latest, "20260301-235900");
  EXPECT_EQ(status.remote, store->describe());
  EXPECT_EQ(status.remote_snapshots, 1u);
  EXPECT_TRUE(status.remote_listed);
  EXPECT_EQ(status.replaced_copies, 2u);
  EXPECT_EQ(status.replaced_bytes, 5u);
  EXPECT_EQ(status.oldest_replaced, "1");
  EXPECT_TRUE(status.same_disk_as_database);
  EXPECT_EQ(status.remote_listing_error, std::nullopt);
  // A store that refuses the listing is said to, not counted as keeping nothing.
  store->fail_list = true;
  status = read_backup_status(db, settings);
  EXPECT_EQ(status.remote_snapshots, 0u);
  EXPECT_EQ(status.remote_listing_error, "AccessDenied");
  EXPECT_FALSE(status.remote_listed);
  EXPECT_EQ(status.remote_error, std::nullopt);
}

TEST(SameDisk, FoldersOnOneDeviceAgreeAndAMissingFolderAsksItsParent) {
  TestFolder folder;
  EXPECT_TRUE(same_device(folder.path(), folder / "not yet" / "made"));
  // /proc is a file system of its own wherever tests run.
  EXPECT_FALSE(same_device(folder.path(), "/proc/self"));
}

}  // namespace offsite_copies_test
}  // namespace velk::core::backup
