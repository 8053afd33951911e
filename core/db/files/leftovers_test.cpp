// What killed creates and migrations leave beside a database is removed by its exact names, and
// nothing that only looks like it.
#include "core/db/files/leftovers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/db/files/create_database.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/formats/migrations.hpp"
#include "core/db/formats/old_formats_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/db/files/kill_child_testing.hpp"

namespace velk::core::db {
namespace leftovers_test {

namespace fs = std::filesystem;
using testing::TestFolder;

void plant(const fs::path& file) { std::ofstream(file) << "half"; }

std::set<std::string> hidden_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.insert(name);
  }
  return names;
}

TEST(KilledWorkFiles, OnlyTheDatabasesOwnWorkNamesAreRemoved) {
  TestFolder folder;
  const fs::path shop = folder / "Shop.vlk";
  const std::string hex = "0123456789abcdef";
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".Shop.vlk.creating-" + hex, true},
      {".Shop.vlk.creating-" + hex + "-journal", true},
      {".Shop.vlk.creating-" + hex + "-wal", true},
      {".Shop.v7.backup.vlk.part-" + hex, true},
      {".Shop.v12.backup.vlk.part-" + hex + "-journal", true},
      // Another database's, or not quite a name this program writes.
      {".Other.vlk.creating-" + hex, false},
      {".Shopping.v7.backup.vlk.part-" + hex, false},
      {".Shop.vlk.creating-0123456789ABCDEF", false},
      {".Shop.vlk.creating-" + hex + "0", false},
      {".Shop.vlk.creating-" + hex + "-journal-wal", false},
      {".Shop.vx.backup.vlk.part-" + hex, false},
      {".Shop.v7.backup.vlk.part-" + hex + ".txt", false},
      {".Shop.vlk.snapshot-" + hex, false},
      {"Shop.v7.backup.vlk", false},
      {".Shop.vlk.creating-", false},
  };
  for (const Case& c : cases) plant(folder / c.name);
  // A folder and a link under a work name are someone else's doing, and stay.
  const std::string other_hex = "fedcba9876543210";
  fs::create_directory(folder / (".Shop.vlk.creating-" + other_hex));
  fs::create_symlink(folder / "Shop.v7.backup.vlk", folder / (".Shop.v7.backup.vlk.part-" + other_hex));

  const std::vector<fs::path> removed = remove_killed_work_files(shop);
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(folder / c.name), c.removed) << c.name;
  EXPECT_EQ(removed.size(), 5u);
  EXPECT_TRUE(fs::is_directory(folder / (".Shop.vlk.creating-" + other_hex)));
  EXPECT_TRUE(fs::is_symlink(folder / (".Shop.v7.backup.vlk.part-" + other_hex)));
  EXPECT_TRUE(fs::exists(folder / "Shop.v7.backup.vlk"));
}

// Real kills: a process making the file, killed part-way, leaves its work file; the next sweep
// for that database removes it, and the database that was finished still opens.
TEST(KilledWorkFiles, WhatKilledCreatesAndMigrationsLeaveIsSweptAway) {
  int left_behind = 0;
  for (const double fraction : testing::kill_fractions) {
    TestFolder folder;
    const fs::path shop = folder / "Shop.vlk";
    testing::run_and_kill(fraction, [&](auto report) {
      for (int i = 0; i < 400; ++i) {
        remove_database_files(shop);
        (void)create_database_file(shop, "Shop");
        report();
      }
    });
    TestFolder old_folder;
    constexpr int olds = 4;
    const auto old = [&](int i) { return old_folder / ("Old" + std::to_string(i) + ".vlk"); };
    for (int i = 0; i < olds; ++i) ASSERT_TRUE(testing::write_old_format_file(old(i), 1));
    testing::run_and_kill(fraction, [&](auto report) {
      for (int i = 0; i < olds; ++i) {
        (void)check_database_file(old(i));
        report();
      }
    });
    left_behind += static_cast<int>(hidden_names(folder.path()).size() + hidden_names(old_folder.path()).size());
    (void)remove_killed_work_files(shop);
    EXPECT_EQ(hidden_names(folder.path()), std::set<std::string>{});
    for (int i = 0; i < olds; ++i) {
      (void)remove_killed_work_files(old(i));
      ASSERT_TRUE(check_database_file(old(i)));
    }
    EXPECT_EQ(hidden_names(old_folder.path()), std::set<std::string>{});
  }
  // The kills are meant to land inside the work; when they all missed, the sweep was not tried.
  EXPECT_GT(left_behind, 0);
}

}  // namespace leftovers_test
}  // namespace velk::core::db
