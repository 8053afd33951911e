// The recent list: one entry per file, newest first, at most ten, refreshed when shown.
#include "app/app_data/recent_databases.hpp"

#include "app/app_data/recent_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velk::app {
namespace recent_databases_test {

RecentDatabase entry(std::string path) {
  return RecentDatabase{std::move(path), "Name", "2026-12-15 09:30:00", true, std::nullopt, false};
}

TEST(RecentDatabases, KeepsTheTenNewestDistinctFiles) {
  std::vector<RecentDatabase> list;
  for (int i = 0; i < 11; ++i) remember_in_list(list, entry("/nowhere/db" + std::to_string(i) + ".vlk"));
  ASSERT_EQ(list.size(), 10U);
  EXPECT_EQ(list.front().path, "/nowhere/db10.vlk");
  EXPECT_EQ(list.back().path, "/nowhere/db1.vlk");
  remember_in_list(list, entry("/nowhere/db5.vlk"));
  EXPECT_EQ(list.size(), 10U);
  EXPECT_EQ(list.front().path, "/nowhere/db5.vlk");
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& e) { return e.path == "/nowhere/db5.vlk"; }), 1);
  EXPECT_TRUE(forget_in_list(list, "/nowhere/db5.vlk"));
  EXPECT_FALSE(forget_in_list(list, "/nowhere/db5.vlk"));
  EXPECT_EQ(list.size(), 9U);
}

// A file is set aside when a restore replaced it, named as staging names it, or when it is the copy
// kept before a format migration; the name alone decides.
TEST(RecentDatabases, SetAsideCopiesAreKnownByTheNamesTheyAreGiven) {
  const std::pair<const char*, bool> cases[] = {
      {"/data/Shop.vlk.replaced-1765790000.vlk", true},
      {"/data/Shop.v12.backup.vlk", true},
      {"/data/Shop.vlk", false},
      {"/data/Shop.vlk.restore-pending", false},
      {"/data/Shop.vlk.replaced-x.vlk", false},
      {"/data/replaced-17.vlk", false},
  };
  for (const auto& [path, set_aside] : cases) EXPECT_EQ(is_set_aside(path), set_aside) << path;
}

TEST(RecentDatabases, TwoFormsOfOnePathAreOneFile) {
  auto dir = std::filesystem::temp_directory_path() / "velk-recent-test";
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "a.vlk") << "x";
  std::vector<RecentDatabase> list{entry((dir / "a.vlk").string())};
  remember_in_list(list, entry((dir / "sub" / ".." / "a.vlk").string()));
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list.front().path, (dir / "sub" / ".." / "a.vlk").string());

  auto fresh = fresh_recent_entries({entry((dir / "a.vlk").string()), entry((dir / "gone.vlk").string())},
                                    [](const std::string& p) { return p.ends_with(".backup.vlk"); });
  EXPECT_TRUE(fresh[0].exists);
  EXPECT_FALSE(fresh[1].exists);
  std::filesystem::remove_all(dir);
}

}  // namespace recent_databases_test
}  // namespace velk::app
