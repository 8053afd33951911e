// The backups' naming routines: keys in the off-machine store, a stem's snapshots.
#include "core/backup/snapshot_names.hpp"

#include <gtest/gtest.h>

namespace velk::core::backup {
namespace snapshot_names_test {

TEST(SnapshotNames, KeysJoinThePrefixAndTheFileName) {
  EXPECT_EQ(object_key("backups/shop//", "shop-20240101-120000.vlk"), "backups/shop/shop-20240101-120000.vlk");
  EXPECT_EQ(object_key("", "a.vlk"), "a.vlk");
  EXPECT_EQ(object_key("/", "a.vlk"), "/a.vlk");
  EXPECT_EQ(object_key("///", "a.vlk"), "/a.vlk");
  EXPECT_EQ(object_key("p", "a.vlk"), "p/a.vlk");
}

TEST(SnapshotNames, PicksTheStemsSnapshotsInStampOrder) {
  const std::vector<StoreEntry> entries{
      {"x/shop-20240301-101500.vlk", 3},     {"x/shop-20240101-090000-02.vlk", 2},
      {"x/shopping-20240101-090000.vlk", 9},  // another database
      {"x/shop-20240101-090000.txt", 9},      // another extension
      {"x/shop-2024011-090000.vlk", 9},       // malformed stamp
      {"x/shop-20240101-090000.vlk", 1},     {"shop-.vlk", 9},
      {"x/shop-20240101-090000.vlk", 7},  // same stamp: listed order kept
  };
  const std::vector<StoredSnapshot> expected{
      {"x/shop-20240101-090000.vlk", "20240101-090000", 1},
      {"x/shop-20240101-090000.vlk", "20240101-090000", 7},
      {"x/shop-20240101-090000-02.vlk", "20240101-090000-02", 2},
      {"x/shop-20240301-101500.vlk", "20240301-101500", 3},
  };
  EXPECT_EQ(snapshots_of_stem(entries, "shop"), expected);
}

}  // namespace snapshot_names_test
}  // namespace velk::core::backup
