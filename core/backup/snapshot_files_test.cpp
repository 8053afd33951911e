// The snapshot files of a backup folder: which names count, retention and unfinished copies.
#include "core/backup/snapshot_files.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/backup/backup_testing.hpp"

namespace velk::core::backup {
namespace snapshot_files_test {

using testing::TestFolder;
using testing::write_file;

std::vector<std::string> stamps(const std::vector<Snapshot>& list) {
  std::vector<std::string> out;
  for (const Snapshot& s : list) out.push_back(s.stamp);
  return out;
}

TEST(SnapshotFiles, OnlyTheStemsSnapshotNamesAreListedInStampOrder) {
  TestFolder folder;
  for (const char* name : {"Shop-20260101-120000-02.vlk", "Shop-20260101-120000.vlk", "Shop-00000000-000000.vlk",
                           "Shop-20260101-12000.vlk", "Shop-20260101-120000-2.vlk", "Shop-20260101-120000.VLK",
                           "Shop-fetched-20260101-120000.vlk", "Shop-old-20260101-120000.vlk",
                           "Shop-20260101-130000.vlk.unfinished", "Other-20260101-120000.vlk"}) {
    write_file(folder / name, "abc");
  }
  const auto listed = list_snapshots(folder.path(), "Shop");
  EXPECT_EQ(stamps(listed), (std::vector<std::string>{"00000000-000000", "20260101-120000", "20260101-120000-02"}));
  EXPECT_EQ(listed[1].name, (folder / "Shop-20260101-120000.vlk").string());
  EXPECT_EQ(listed[1].size, 3u);
  EXPECT_TRUE(list_snapshots(folder / "missing", "Shop").empty());
}

TEST(SnapshotFiles, TheFreeNameOfAStampSkipsTakenAndUnfinishedNamesUpToTheNinetyNinth) {
  TestFolder folder;
  const std::string stamp = "20260101-120000";
  EXPECT_EQ(free_snapshot_name(folder.path(), "Shop", stamp), folder / "Shop-20260101-120000.vlk");
  write_file(folder / "Shop-20260101-120000.vlk", "x");
  write_file(folder / "Shop-20260101-120000-02.vlk.unfinished", "x");
  EXPECT_EQ(free_snapshot_name(folder.path(), "Shop", stamp), folder / "Shop-20260101-120000-03.vlk");
  for (unsigned n = 3; n <= 98; ++n) write_file(folder / numbered_snapshot_file_name("Shop", stamp, n), "x");
  EXPECT_EQ(free_snapshot_name(folder.path(), "Shop", stamp), folder / "Shop-20260101-120000-99.vlk");
  write_file(folder / "Shop-20260101-120000-99.vlk", "x");
  EXPECT_EQ(free_snapshot_name(folder.path(), "Shop", stamp), std::nullopt);
  // Another stamp or another database is not held up by them.
  EXPECT_EQ(free_snapshot_name(folder.path(), "Shop", "20260101-120001"), folder / "Shop-20260101-120001.vlk");
  EXPECT_EQ(free_snapshot_name(folder.path(), "Other", stamp), folder / "Other-20260101-120000.vlk");
}

std::vector<Snapshot> series(const std::vector<std::pair<std::string, int>>& days) {
  std::vector<Snapshot> out;
  for (const auto& [day, count] : days) {
    for (int i = 0; i < count; ++i) {
      const std::string stamp = fmt::format("{}-{:02}{:02}00", day, i / 60, i % 60);
      out.push_back({"/b/Shop-" + stamp + ".vlk", stamp, 1});
    }
  }
  return out;
}

TEST(SnapshotFiles, RetentionKeepsTheNewestAndEachRecentDaysNewest) {
  // 100 in one day: the 4 oldest go.
  auto one_day = series({{"20260301", 100}});
  auto dropped = dropped_snapshots(one_day, 96, 14);
  ASSERT_EQ(dropped.size(), 4u);
  EXPECT_EQ(dropped.front().stamp, one_day[0].stamp);
  EXPECT_EQ(dropped.back().stamp, one_day[3].stamp);

  // 96 today and one on each of the 20 days before: today's 96 and 13 earlier days stay.
  std::vector<std::pair<std::string, int>> days;
  for (int d = 1; d <= 20; ++d) days.push_back({fmt::format("202602{:02}", d), 1});
  days.push_back({"20260301", 96});
  auto many_days = series(days);
  EXPECT_EQ(retained_snapshots(many_days, 96, 14).size(), 96u + 13u);
  dropped = dropped_snapshots(many_days, 96, 14);
  EXPECT_EQ(stamps(dropped).size(), 7u);
  EXPECT_EQ(dropped.back().stamp.substr(0, 8), "20260207");

  EXPECT_TRUE(dropped_snapshots({}, 96, 14).empty());
}

TEST(SnapshotFiles, PruningDeletesOldestFirstAndLeavesOtherFiles) {
  TestFolder folder;
  for (int i = 0; i < 5; ++i) write_file(folder / fmt::format("Shop-20260301-0000{:02}.vlk", i), "x");
  write_file(folder / "Shop-fetched-20260101-000000.vlk", "x");
  auto removed = prune_snapshots(folder.path(), "Shop", 2, 0);
  ASSERT_TRUE(removed);
  ASSERT_EQ(removed->size(), 3u);
  EXPECT_EQ((*removed)[0].filename(), "Shop-20260301-000000.vlk");
  EXPECT_EQ(list_snapshots(folder.path(), "Shop").size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(folder / "Shop-fetched-20260101-000000.vlk"));
}

TEST(SnapshotFiles, UnfinishedCopiesAreTidiedAwayButNothingElse) {
  TestFolder folder;
  write_file(folder / "Shop-20260101-120000.vlk.unfinished", "half");
  write_file(folder / "Shop-notes.vlk.unfinished", "mine");
  write_file(folder / "Other-20260101-120000.vlk.unfinished", "theirs");
  remove_unfinished_copies(folder.path(), "Shop");
  EXPECT_FALSE(std::filesystem::exists(folder / "Shop-20260101-120000.vlk.unfinished"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Shop-notes.vlk.unfinished"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Other-20260101-120000.vlk.unfinished"));
}

}  // namespace snapshot_files_test
}  // namespace velk::core::backup
