// A snapshot run of a database that has lived, killed while it sends its copy to the bucket: the
// database, the backup folder and the bucket hold only whole copies, every copy's designs answer as
// the database's do, and the next run sends its own copy as usual.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "cloud/s3_store.hpp"
#include "cloud/s3_server_testing.hpp"
#include "core/db/files/kill_child_testing.hpp"
#include "core/backup/backup_testing.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::cloud {
namespace offsite_kill_test {

std::int64_t records(const std::filesystem::path& file) {
  auto db = core::db::open_read_only(file);
  return db ? core::backup::count_all_records(db->connection).value_or(-1) : -1;
}

// Tells the test through a pipe that an upload has begun, then sends it on.
class TellingStore final : public core::backup::OffsiteStore {
 public:
  TellingStore(std::shared_ptr<const core::backup::OffsiteStore> inner, int tell)
      : inner_(std::move(inner)), tell_(tell) {}
  std::string describe() const override { return inner_->describe(); }
  velk::Expected<void, std::string> upload(const std::string& key, const std::filesystem::path& file,
                                           const core::backup::CopyTags& tags) const override {
    const char begun = 'u';
    (void)::write(tell_, &begun, 1);
    return inner_->upload(key, file, tags);
  }
  velk::Expected<void, std::string> download(const std::string& key, const std::filesystem::path& to) const override {
    return inner_->download(key, to);
  }
  velk::Expected<std::vector<core::backup::StoredObject>, std::string> list(const std::string& prefix) const override {
    return inner_->list(prefix);
  }
  velk::Expected<void, std::string> remove(const std::string& key) const override { return inner_->remove(key); }
  velk::Expected<core::backup::CopyTags, std::string> tags_of(const std::string& key) const override {
    return inner_->tags_of(key);
  }

 private:
  std::shared_ptr<const core::backup::OffsiteStore> inner_;
  int tell_;
};

// What the designs of a copy answer, opened as the program opens a database.
std::vector<std::string> designs_of(const std::filesystem::path& file, const core::engine::LivedIn& lived) {
  auto db = core::db::open_database_file(file, core::schema::rebuild_view_at_opening);
  EXPECT_TRUE(db) << file << ": " << db.error().text();
  if (!db) return {};
  auto engine = core::engine::new_engine(std::move(*db));
  return core::engine::designs_at_work(*engine, lived);
}

using OffsiteKill = core::engine::LivedInFixture;

TEST_F(OffsiteKill, AKillDuringTheUploadLeavesOnlyWholeCopiesAndTheNextRunSendsItsOwn) {
  testing::S3TestServer server(true);  // listings: see offsite_restore_test.cpp
  ASSERT_TRUE(server.port()) << "the S3 test server did not start: run tools/setup";
  const std::filesystem::path db = engine->database.path;
  // About 12 MB, so the copy goes up in three parts and the kill has a transfer to land in.
  ASSERT_TRUE(engine->database.connection.exec(
      "WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 20002) "
      "INSERT INTO t_people (\"_id\", name, salary, code) SELECT i, printf('%0600d', i), i, 'c' || i FROM n"));
  const std::vector<std::string> working = core::engine::designs_at_work(*engine, lived);
  engine.reset();  // no connection crosses the fork
  const std::int64_t record_count = records(db);
  ASSERT_GT(record_count, 20000);
  StoreSizes sizes;
  sizes.single_put_limit = 1u << 20;
  sizes.part_size = 5u << 20;
  const auto s3 = new_s3_store(server.settings(), {}, sizes);
  core::backup::BackupSettings settings = core::backup::default_backup_settings(db);
  settings.key_prefix = "shop/";

  int kills = 0;
  for (const std::chrono::milliseconds delay : core::testing::kill_delays({0, 30, 120, 400})) {
    SCOPED_TRACE(delay.count());
    ++kills;
    int tell[2];
    ASSERT_EQ(::pipe(tell), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(tell[0]);
      core::backup::BackupSettings mine = settings;
      mine.store = std::make_shared<TellingStore>(s3, tell[1]);
      for (;;) (void)core::backup::take_snapshot(db, mine, {});
    }
    ::close(tell[1]);
    char got = 0;
    ASSERT_EQ(::read(tell[0], &got, 1), 1);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    ::close(tell[0]);
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_EQ(records(db), record_count);
    for (const core::backup::Snapshot& s : core::backup::list_snapshots(settings.folder, "test")) {
      EXPECT_EQ(records(s.name), record_count) << s.name;
    }
    // Whatever the bucket lists under the prefix is whole: it comes back as a database of every record.
    auto listed = s3->list("shop/");
    ASSERT_TRUE(listed) << listed.error();
    for (const core::backup::StoredObject& o : *listed) {
      const std::filesystem::path back = folder / "back.vlk";
      ASSERT_TRUE(s3->download(o.key, back)) << o.key;
      EXPECT_EQ(records(back), record_count) << o.key;
      // The fetched copy is read-only, as its snapshot was; a restore works in a copy of it.
      const std::filesystem::path restored = folder / "restored.vlk";
      ASSERT_TRUE(core::backup::copy_to_work_in(back, restored, db)) << o.key;
      EXPECT_EQ(designs_of(restored, lived), working) << o.key;
      for (const std::filesystem::path& file : {back, restored}) {
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + end);
      }
    }
  }

  settings.store = s3;
  auto next = core::backup::take_snapshot(db, settings, {});
  ASSERT_TRUE(next) << core::backup::backup_error_text(next.error());
  const auto& taken = std::get<core::backup::snapshot_outcome::Taken>(next->kind);
  const auto* uploaded = std::get_if<core::backup::upload_outcome::Uploaded>(&taken.upload);
  ASSERT_NE(uploaded, nullptr) << std::get<core::backup::upload_outcome::Failed>(taken.upload).message;
  for (const auto& entry : std::filesystem::directory_iterator(settings.folder)) {
    EXPECT_FALSE(entry.path().string().ends_with(".unfinished")) << entry.path();
  }
  std::cout << "[ kills    ] " << kills << " uploading a snapshot of the lived-in database\n";
}

}  // namespace offsite_kill_test
}  // namespace velk::cloud
