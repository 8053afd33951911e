// A snapshot copied to the bucket brings the records back after the backup folder is gone.
#include <gtest/gtest.h>

#include "cloud/s3_store.hpp"
#include "cloud/s3_server_testing.hpp"
#include "core/backup/backup_testing.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/backup/take_snapshot.hpp"

namespace velk::cloud {
namespace offsite_restore_test {

using core::testing::make_shop;
using core::testing::run_sql;

std::int64_t records(const std::filesystem::path& file) {
  auto db = core::db::open_read_only(file);
  return db ? core::backup::count_all_records(db->connection).value_or(-1) : -1;
}

struct Named {
  const char* folder;
  const char* file;
  const char* key_start;
};
class OffsiteRestore : public ::testing::TestWithParam<Named> {};

TEST_P(OffsiteRestore, RecordsDeletedByMistakeComeBackFromTheBucket) {
  // Listings sign the bucket's path as S3 does, which this server reckons differently.
  testing::S3TestServer server(true);
  ASSERT_TRUE(server.port()) << "the S3 test server did not start: run tools/setup";
  core::testing::TestFolder folder;
  std::filesystem::create_directories(folder / GetParam().folder);
  const std::filesystem::path db = folder / GetParam().folder / GetParam().file;
  make_shop(db);
  core::backup::BackupSettings settings = core::backup::default_backup_settings(db);
  settings.store = new_s3_store(server.settings());
  settings.key_prefix = "shop/";

  auto outcome = core::backup::take_snapshot(db, settings, {});
  ASSERT_TRUE(outcome) << core::backup::backup_error_text(outcome.error());
  const auto& taken = std::get<core::backup::snapshot_outcome::Taken>(outcome->kind);
  const auto* uploaded = std::get_if<core::backup::upload_outcome::Uploaded>(&taken.upload);
  ASSERT_NE(uploaded, nullptr) << std::get<core::backup::upload_outcome::Failed>(taken.upload).message;
  EXPECT_TRUE(uploaded->key.starts_with(GetParam().key_start)) << uploaded->key;

  run_sql(db, "DELETE FROM t_customers");
  std::filesystem::remove_all(settings.folder);

  const core::backup::RestorePoints points = core::backup::restore_points(db, settings);
  ASSERT_EQ(points.points.size(), 1u);
  EXPECT_EQ(points.points[0].on_this_computer, std::nullopt);
  auto examined = core::backup::examine_restore_point(db, settings, points.points[0].stamp);
  ASSERT_TRUE(examined) << core::backup::backup_error_text(examined.error());
  const core::backup::RestoreCheck lost{core::backup::restore_check::RowsLost{0, 3}};
  EXPECT_EQ(examined->warnings.back(), lost);

  auto staged = core::backup::stage_restore(db, settings, points.points[0].stamp);
  ASSERT_TRUE(staged) << core::backup::backup_error_text(staged.error());
  EXPECT_FALSE(std::filesystem::exists(staged->source));  // the fetched copy is gone again
  auto done = core::backup::complete_pending_restore(db);
  ASSERT_TRUE(done && *done);
  EXPECT_EQ(records(db), 3);
  EXPECT_EQ(records(staged->replaced), 0);
}

// A name another program made in Latin-1 (caf\xe9 is "café"), in a folder of such a name, is
// kept in the bucket under a key that reads as text, and comes back to its own bytes.
INSTANTIATE_TEST_SUITE_P(Names, OffsiteRestore,
                         ::testing::Values(Named{".", "Shop.vlk", "shop/Shop-"},
                                           Named{"B\xfcro", "Caf\xe9.vlk", "shop/Caf\ufffd-"}),
                         [](const auto& info) { return info.index == 0 ? "Utf8" : "Latin1"; });

}  // namespace offsite_restore_test
}  // namespace velk::cloud
