// The window's copy of the automatic-backup status, taken while the backup thread writes it.
#include "core/backup/backup_status.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace velk::core::backup {
namespace autobackup_status_test {

TEST(AutobackupStatus, ACopyHoldsEveryMemberAndStaysApart) {
  SharedBackupStatus shared;
  shared.status = BackupStatus{4,
                               "20261215-093000",
                               4096,
                               2,
                               "disk full",
                               true,
                               "s3://box",
                               3,
                               std::nullopt,
                               "403 from listing the bucket",
                               false,
                               1,
                               512,
                               "1765790000",
                               true};
  BackupStatus copy = autobackup_shared_copy(shared);
  EXPECT_EQ(copy, shared.status);
  copy.failures = 0;
  EXPECT_EQ(shared.status.failures, 2u) << "the copy is the window's own";
}

TEST(AutobackupStatus, ACopyNeverMixesTwoRounds) {
  // Each round of the writer keeps snapshots, failures and the last error in step; a copy taken
  // in the middle of a round would show them apart.
  SharedBackupStatus shared;
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (std::uint64_t round = 1; !stop; ++round) {
      std::lock_guard held(shared.lock);
      shared.status.snapshots = round;
      shared.status.failures = static_cast<std::uint32_t>(round % 1000);
      shared.status.last_error = std::to_string(round);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const BackupStatus copy = autobackup_shared_copy(shared);
    if (copy.snapshots == 0) continue;
    ASSERT_EQ(copy.failures, copy.snapshots % 1000);
    ASSERT_EQ(copy.last_error, std::to_string(copy.snapshots));
  }
  stop = true;
  writer.join();
}

}  // namespace autobackup_status_test
}  // namespace velk::core::backup
