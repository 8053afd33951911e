// Snapshot stamps: their shape, the suffix of repeats and the ranges of their parts.
#include "core/backup/snapshot_stamp.hpp"

#include <gtest/gtest.h>

namespace velk::core::backup {
namespace snapshot_stamp_test {

TEST(SnapshotStamp, TakesTheStampApart) {
  auto at = read_snapshot_stamp("20260820-170005");
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(*at, (SnapshotStamp{2026, 8, 20, 17, 0, 5}));
  // A repeat's suffix changes nothing.
  EXPECT_EQ(read_snapshot_stamp("20260820-170005-02"), at);
  EXPECT_TRUE(read_snapshot_stamp("20260820-170005-99").has_value());
}

TEST(SnapshotStamp, RefusesWhatIsNoStamp) {
  for (const char* bad : {"20260820-170005-01", "20260820-170005-100", "20260820-17000", "20260820_170005",
                          "2026082a-170005", "20261320-170005", "20260800-170005", "20260832-170005", "20260820-240000",
                          "20260820-236000", "20260820-235960", "20260820-170005-2x", ""}) {
    EXPECT_FALSE(read_snapshot_stamp(bad).has_value()) << bad;
  }
}

}  // namespace snapshot_stamp_test
}  // namespace velk::core::backup
