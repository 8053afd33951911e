// A process killed while it creates or migrates files leaves each file absent, intact at a
// format it had, or complete: never half made.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/db/create_database.hpp"
#include "core/db/migrations.hpp"
#include "core/db/old_format_fixtures.hpp"
#include "core/db/open_database.hpp"
#include "core/db/schema_layout.hpp"
#include "core/db/test_folder.hpp"

namespace velk::core {
namespace {

using testing::layout;
using testing::rows;
using testing::TestFolder;

// Runs `work` in a child process, which reports each operation it finishes through a pipe.
// The parent waits for the first report, then kills the child `fraction` of one operation's
// time later, as the child itself took it: the kill lands inside a later operation.
template <class Work>
void run_and_kill(double fraction, Work work) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    const auto report = [&] {
      const char done = 'd';
      (void)::write(pipe_ends[1], &done, 1);
    };
    report();  // begun
    work(report);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  char got = 0;
  (void)::read(pipe_ends[0], &got, 1);
  const auto begun = std::chrono::steady_clock::now();
  const bool finished_one = ::read(pipe_ends[0], &got, 1) == 1;
  const auto one_run = std::chrono::steady_clock::now() - begun;
  if (finished_one) {
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(one_run * fraction));
  }
  ::kill(child, SIGKILL);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
}

constexpr double kill_fractions[] = {0.0, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 1.0, 1.3, 1.7};

std::int64_t scalar(const Connection& db, const std::string& sql) {
  auto value = db.first_int64(sql);
  return value && *value ? **value : -1;
}

// The visible files of a folder; hidden work files are not databases anyone opens.
std::vector<std::filesystem::path> visible_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
        !name.ends_with("-journal")) {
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
        EXPECT_EQ(rows(*c, "SELECT user_id, role_id FROM _sys_user_roles"),
                  std::vector<std::string>{"7|2"}) << path;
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

}  // namespace
}  // namespace velk::core
