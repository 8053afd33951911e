// The automatic-backup loop: counting failures, trying a copy that was not kept again once changed, stopping
// during a wait, and a status that stays readable while the store is listed.
#include "core/backup/backup_thread.hpp"

#include <gtest/gtest.h>

#include <future>

#include "core/backup/backup_testing.hpp"
#include "core/backup/snapshot_files.hpp"

namespace velk::core::backup {
namespace backup_thread_test {

using testing::make_shop;
using testing::run_sql;
using testing::TestFolder;

struct Loop : ::testing::Test {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  BackupSettings settings = default_backup_settings(db);
  SharedBackupStatus status;
  std::atomic<bool> running{true};
  int slices = 0;
  std::function<void(int run)> between_runs = [](int) {};

  void SetUp() override { make_shop(db); }

  // Runs the loop for `runs` runs; the first slice of each wait marks the end of a run.
  void run_loop(int runs) {
    const auto per_wait = settings.interval / backup_slice;
    int run = 0;
    BackupLoopHooks hooks;
    hooks.sleep = [&](std::chrono::milliseconds) {
      if (slices++ % per_wait != 0) return;
      between_runs(++run);
      if (run == runs) running = false;
    };
    backup_loop(db, settings, running, status, hooks);
  }
};

TEST_F(Loop, FailuresCountUpUntilARunSucceeds) {
  testing::write_file(folder / "blocker", "x");
  settings.folder = folder / "blocker" / "Shop Backups";
  between_runs = [&](int run) {
    if (run == 3) {
      std::lock_guard held(status.lock);
      EXPECT_EQ(status.status.failures, 3u);
      EXPECT_TRUE(status.status.last_error->starts_with("io: "));
      std::filesystem::remove(folder / "blocker");
    }
  };
  run_loop(4);
  EXPECT_EQ(status.status.failures, 0u);
  EXPECT_EQ(status.status.last_error, std::nullopt);
  EXPECT_EQ(status.status.snapshots, 1u);
  EXPECT_EQ(status.status.latest, list_snapshots(settings.folder, "Shop").back().stamp);
}

TEST_F(Loop, ACopyThatWasNotKeptIsTriedAgainOnlyOnceTheDatabaseChanges) {
  // The copy fails its check every time it is made.
  run_sql(db, "CREATE TRIGGER _sys_spy AFTER UPDATE ON t_customers BEGIN DELETE FROM _sys_meta; END");
  between_runs = [&](int run) {
    std::lock_guard held(status.lock);
    if (run == 1) {
      EXPECT_EQ(status.status.failures, 1u);
      EXPECT_TRUE(status.status.last_error.has_value());
    }
    EXPECT_TRUE(status.status.change_not_kept) << "run " << run;
    if (run == 2) {
      EXPECT_EQ(status.status.failures, 0u) << "the same content is not copied again";
      EXPECT_EQ(status.status.last_error, std::nullopt);
      EXPECT_EQ(status.status.latest, std::nullopt);
      run_sql(db, "CREATE TABLE t_more (x)");
    }
  };
  run_loop(3);
  EXPECT_EQ(status.status.failures, 1u);
  EXPECT_EQ(status.status.snapshots, 0u);
  EXPECT_TRUE(status.status.change_not_kept);
}

// The status says a change is in no copy until a copy of it is kept, and then no longer.
TEST_F(Loop, AChangeInNoCopyShowsUntilACopyIsKept) {
  run_sql(db, "CREATE TRIGGER _sys_spy AFTER UPDATE ON t_customers BEGIN DELETE FROM _sys_meta; END");
  between_runs = [&](int run) {
    std::lock_guard held(status.lock);
    if (run == 1) EXPECT_TRUE(status.status.change_not_kept);
    if (run == 2) run_sql(db, "DROP TRIGGER _sys_spy");
  };
  run_loop(3);
  EXPECT_FALSE(status.status.change_not_kept);
  EXPECT_EQ(status.status.snapshots, 1u);
  EXPECT_EQ(status.status.failures, 0u);
}

TEST_F(Loop, AnUnchangedDatabaseTakesOneSnapshotAndAnEditAnother) {
  between_runs = [&](int run) {
    if (run == 2) run_sql(db, "UPDATE t_customers SET name = 'Anne' WHERE \"_id\" = 1");
  };
  run_loop(4);
  EXPECT_EQ(list_snapshots(settings.folder, "Shop").size(), 2u);
  EXPECT_EQ(status.status.failures, 0u);
}

TEST_F(Loop, StoppingDuringAWaitEndsWithinASlice) {
  BackupLoopHooks hooks;
  hooks.sleep = [&](std::chrono::milliseconds d) {
    EXPECT_EQ(d, backup_slice);
    if (++slices == 3) running = false;
  };
  backup_loop(db, settings, running, status, hooks);
  EXPECT_EQ(slices, 3);
}

// A store whose listing waits until the test lets it go.
struct SlowStore : testing::MemoryStore {
  std::shared_future<void> go;
  mutable std::promise<void> listing;
  mutable std::atomic<int> lists{0};
  velk::Expected<std::vector<StoredObject>, std::string> list(const std::string& prefix) const override {
    if (lists++ == 1) {
      listing.set_value();
      go.wait();
    }
    return MemoryStore::list(prefix);
  }
};

TEST_F(Loop, TheStatusCanBeReadWhileTheStoreIsListed) {
  auto store = std::make_shared<SlowStore>();
  std::promise<void> release;
  store->go = release.get_future().share();
  auto listing = store->listing.get_future();
  settings.store = store;
  // The first listing belongs to the upload's confirmation, the second to the status refresh after
  // the first run (the status at the start does not ask the store).
  BackupThread thread(db, settings);
  listing.wait();
  auto read = std::async(std::launch::async, [&] { return thread.status(); });
  // Not a timing check: a status read that waits for the listing would wait forever.
  EXPECT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  release.set_value();
  thread.stop();
  EXPECT_FALSE(thread.running());
}

// A store that takes every request and answers none until the test lets it go.
struct FrozenStore : testing::MemoryStore {
  std::shared_future<void> go;
  mutable std::promise<void> asked;
  mutable std::atomic<bool> told{false};
  void hold() const {
    if (!told.exchange(true)) asked.set_value();
    go.wait();
  }
  velk::Expected<std::vector<StoredObject>, std::string> list(const std::string& prefix) const override {
    hold();
    return MemoryStore::list(prefix);
  }
  velk::Expected<void, std::string> upload(const std::string& key, const std::filesystem::path& file,
                                           const CopyTags& tags) const override {
    hold();
    return MemoryStore::upload(key, file, tags);
  }
};

TEST_F(Loop, AStoreThatNeverAnswersHoldsUpNeitherTheStartNorTheStatus) {
  auto store = std::make_shared<FrozenStore>();
  std::promise<void> release;
  store->go = release.get_future().share();
  auto asked = store->asked.get_future();
  settings.store = store;
  auto starting = std::async(std::launch::async, [&] { return std::make_unique<BackupThread>(db, settings); });
  // Not a timing check: a start that waits for the store would wait until it is let go.
  const bool started = starting.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(started);
  if (!started) release.set_value();
  auto thread = starting.get();
  asked.wait();
  const BackupStatus first = thread->status();
  EXPECT_EQ(first.remote, std::optional<std::string>("the bucket 'b' on memory"));
  // Nothing is known of the copies there yet: the status says it has not been read, not that none are kept.
  EXPECT_FALSE(first.remote_listed);
  EXPECT_FALSE(first.remote_listing_error.has_value());
  EXPECT_FALSE(first.remote_error.has_value());
  if (started) release.set_value();
  thread->stop();
}

}  // namespace backup_thread_test
}  // namespace velk::core::backup
