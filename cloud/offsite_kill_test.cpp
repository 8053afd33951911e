// A snapshot run killed while it sends its copy to the bucket: the database, the backup folder
// and the bucket hold only whole copies, and the next run sends its own copy as usual.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cloud/s3_store.hpp"
#include "cloud/s3_test_server.hpp"
#include "core/db/test_kill.hpp"
#include "core/backup/backup_test_support.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/take_snapshot.hpp"

namespace velk::cloud {
namespace offsite_kill_test {

using core::testing::make_shop;
using core::testing::run_sql;

constexpr std::int64_t record_count = 20003;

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
                                           std::string_view database_id) const override {
    const char begun = 'u';
    (void)::write(tell_, &begun, 1);
    return inner_->upload(key, file, database_id);
  }
  velk::Expected<void, std::string> download(const std::string& key, const std::filesystem::path& to) const override {
    return inner_->download(key, to);
  }
  velk::Expected<std::vector<core::backup::StoredObject>, std::string> list(const std::string& prefix) const override {
    return inner_->list(prefix);
  }
  velk::Expected<void, std::string> remove(const std::string& key) const override { return inner_->remove(key); }
  velk::Expected<std::optional<std::string>, std::string> database_id_of(const std::string& key) const override {
    return inner_->database_id_of(key);
  }

 private:
  std::shared_ptr<const core::backup::OffsiteStore> inner_;
  int tell_;
};

TEST(OffsiteKill, AKillDuringTheUploadLeavesOnlyWholeCopiesAndTheNextRunSendsItsOwn) {
  testing::S3TestServer server(true);  // listings: see offsite_restore_test.cpp
  ASSERT_TRUE(server.port()) << "the S3 test server did not start: run tools/setup";
  core::testing::TestFolder folder;
  const std::filesystem::path db = folder / "Shop.vlk";
  make_shop(db);
  // About 12 MB, so the copy goes up in three parts and the kill has a transfer to land in.
  run_sql(db,
          "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 20003) "
          "INSERT INTO t_customers (\"_id\", name, visits) SELECT i, printf('%0600d', i), i FROM n");
  StoreSizes sizes;
  sizes.single_put_limit = 1u << 20;
  sizes.part_size = 5u << 20;
  const auto s3 = new_s3_store(server.settings(), {}, sizes);
  core::backup::BackupSettings settings = core::backup::default_backup_settings(db);
  settings.key_prefix = "shop/";

  for (const std::chrono::milliseconds delay : core::testing::kill_delays({0, 30, 120, 400})) {
    SCOPED_TRACE(delay.count());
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
    for (const core::backup::Snapshot& s : core::backup::list_snapshots(settings.folder, "Shop")) {
      EXPECT_EQ(records(s.name), record_count) << s.name;
    }
    // Whatever the bucket lists under the prefix is whole: it comes back as a database of every record.
    auto listed = s3->list("shop/");
    ASSERT_TRUE(listed) << listed.error();
    for (const core::backup::StoredObject& o : *listed) {
      const std::filesystem::path back = folder / "back.vlk";
      ASSERT_TRUE(s3->download(o.key, back)) << o.key;
      EXPECT_EQ(records(back), record_count) << o.key;
      std::filesystem::remove(back);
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
}

}  // namespace offsite_kill_test
}  // namespace velk::cloud
