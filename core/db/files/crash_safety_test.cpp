// A process killed while it creates or migrates files leaves each file absent, intact at a
// format it had, or complete: never half made.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/db/files/create_database.hpp"
#include "core/db/formats/migrations.hpp"
#include "core/db/formats/old_formats_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/formats/schema_layout_testing.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/db/files/kill_child_testing.hpp"

namespace velk::core::db {
namespace crash_safety_test {

using testing::kill_fractions;
using testing::layout;
using testing::rows;
using testing::run_and_kill;
using testing::TestFolder;

std::int64_t scalar(const Connection& db, const std::string& sql) {
  auto value = db.first_int64(sql);
  return value && *value ? **value : -1;
}

// The visible files of a folder; hidden work files are not databases anyone opens.
std::vector<std::filesystem::path> visible_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".") && !name.ends_with("-wal") && !name.ends_with("-shm") && !name.ends_with("-journal")) {
      files.push_back(entry.path());
    }
  }
  return files;
}

TEST(CrashSafety, CreationLeavesOnlyCompleteFiles) {
  const std::set<std::string> complete_layout = [] {
    TestFolder folder;
    auto db = create_database_file(folder / "ref.vlk", "Ref");
    EXPECT_TRUE(db);
    return layout(db->connection);
  }();
  int seen = 0;
  for (const double fraction : kill_fractions) {
    TestFolder folder;
    run_and_kill(fraction, [&](auto report) {
      for (int i = 0; i < 1000; ++i) {
        (void)create_database_file(folder / ("c" + std::to_string(i) + ".vlk"), "C");
        report();
      }
    });
    for (const auto& file : visible_files(folder.path())) {
      ++seen;
      auto c = Connection::open(file.native(), SQLITE_OPEN_READWRITE);
      ASSERT_TRUE(c) << file;
      EXPECT_EQ(scalar(*c, "PRAGMA application_id"), 1447840512) << file;
      EXPECT_EQ(scalar(*c, "PRAGMA user_version"), 19) << file;
      EXPECT_EQ(rows(*c, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << file;
      EXPECT_EQ(scalar(*c, "SELECT count(*) FROM _sys_roles"), 2) << file;
      EXPECT_EQ(scalar(*c, "SELECT count(*) FROM _sys_meta"), 4) << file;
      EXPECT_EQ(layout(*c), complete_layout) << file;
    }
  }
  EXPECT_GT(seen, 0);
}

TEST(CrashSafety, MigrationLeavesEachFileAtAFormatItWasMeantToHave) {
  // The layout each format has, as the fixtures of that format lay it out.
  std::map<int, std::set<std::string>> layouts;
  {
    TestFolder folder;
    for (int format = 1; format <= 18; ++format) {
      const auto path = folder / ("f" + std::to_string(format) + ".vlk");
      ASSERT_TRUE(testing::write_old_format_file(path, format));
      auto c = Connection::open(path.native(), SQLITE_OPEN_READONLY);
      layouts[format] = layout(*c);
    }
    auto fresh = create_database_file(folder / "f19.vlk", "F");
    layouts[19] = layout(fresh->connection);
  }

  std::set<int> formats_seen;
  for (const double fraction : kill_fractions) {
    TestFolder folder;
    constexpr int files = 3;
    for (int i = 0; i < files; ++i) {
      ASSERT_TRUE(testing::write_old_format_file(folder / ("m" + std::to_string(i) + ".vlk"), 1));
    }
    run_and_kill(fraction, [&](auto report) {
      for (int i = 0; i < files; ++i) {
        (void)check_database_file(folder / ("m" + std::to_string(i) + ".vlk"));
        report();
      }
    });
    for (int i = 0; i < files; ++i) {
      const auto path = folder / ("m" + std::to_string(i) + ".vlk");
      {
        auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(c) << path;
        const auto format = static_cast<int>(scalar(*c, "PRAGMA user_version"));
        ASSERT_GE(format, 1) << path;
        ASSERT_LE(format, 19) << path;
        formats_seen.insert(format);
        EXPECT_EQ(rows(*c, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << path;
        EXPECT_EQ(layout(*c), layouts[format]) << path << " at format " << format;
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM orders"), 4) << path;
        EXPECT_EQ(rows(*c, "SELECT user_id, role_id FROM _sys_user_roles"), std::vector<std::string>{"7|2"}) << path;
      }
      // A copy that exists is whole: the file as it was at format 1.
      const auto copy = migration_copy_path(path, 1);
      if (std::filesystem::exists(copy)) {
        auto k = Connection::open(copy.native(), SQLITE_OPEN_READONLY);
        ASSERT_TRUE(k);
        EXPECT_EQ(scalar(*k, "PRAGMA user_version"), 1) << copy;
        EXPECT_EQ(rows(*k, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << copy;
        EXPECT_EQ(scalar(*k, "SELECT count(*) FROM orders"), 4) << copy;
      }
      // The next opening finishes what was begun.
      auto resumed = check_database_file(path);
      ASSERT_TRUE(resumed) << resumed.error().text();
      EXPECT_EQ(layout(resumed->connection), layouts[19]);
      EXPECT_EQ(scalar(resumed->connection, "SELECT count(*) FROM orders"), 4);
    }
  }
  // The kills landed somewhere between the first format and the last at least once.
  EXPECT_GT(formats_seen.size(), 1u);
}

}  // namespace crash_safety_test
}  // namespace velk::core::db
