// Snapshots taken while the clock changes: in the hour that comes twice in autumn, in the hour that
// never comes in spring, and in a zone whose clocks move by half an hour. Expected local times are
// those of the zone database (worked out apart from this program: 00:20Z and 01:20Z on 2027-10-31
// are both 02:20 in Berlin, at +02:00 and +01:00).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "core/backup/backup_status.hpp"
#include "core/backup/backup_testing.hpp"
#include "core/backup/offsite_copies.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/snapshot_stamp.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/time_zone_testing.hpp"

namespace velk::core::backup {
namespace clock_change_test {

using testing::make_shop;
using testing::run_sql;
using testing::TestFolder;
using testing::TimeZone;

// Seconds since 1970 of a UTC date and time, by the C library rather than by the stamps' reader.
std::int64_t utc(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm));
}

TEST(ClockChange, AStampIsReadAsTheInstantItNamesAndShownInLocalTime) {
  struct Case {
    const char* zone;
    std::int64_t taken;
    const char* stamp;
    SnapshotStamp local;
  };
  const std::vector<Case> cases{
      // Berlin's autumn: the hour from 02:00 comes twice, first at +02:00, then at +01:00.
      {"Europe/Berlin", utc(2027, 10, 31, 0, 20), "20271031-002000Z", {2027, 10, 31, 2, 20, 0, 120}},
      {"Europe/Berlin", utc(2027, 10, 31, 0, 59, 50), "20271031-005950Z", {2027, 10, 31, 2, 59, 50, 120}},
      {"Europe/Berlin", utc(2027, 10, 31, 1, 20), "20271031-012000Z", {2027, 10, 31, 2, 20, 0, 60}},
      // Berlin's spring: 02:00 to 03:00 never comes.
      {"Europe/Berlin", utc(2027, 3, 28, 0, 50), "20270328-005000Z", {2027, 3, 28, 1, 50, 0, 60}},
      {"Europe/Berlin", utc(2027, 3, 28, 1, 10), "20270328-011000Z", {2027, 3, 28, 3, 10, 0, 120}},
      // Lord Howe moves by half an hour: 01:30 to 02:00 comes twice in April, never in October.
      {"Australia/Lord_Howe", utc(2027, 4, 3, 14, 45), "20270403-144500Z", {2027, 4, 4, 1, 45, 0, 660}},
      {"Australia/Lord_Howe", utc(2027, 4, 3, 15, 15), "20270403-151500Z", {2027, 4, 4, 1, 45, 0, 630}},
      {"Australia/Lord_Howe", utc(2027, 10, 2, 15, 15), "20271002-151500Z", {2027, 10, 3, 1, 45, 0, 630}},
      {"Australia/Lord_Howe", utc(2027, 10, 2, 15, 45), "20271002-154500Z", {2027, 10, 3, 2, 45, 0, 660}},
  };
  for (const Case& c : cases) {
    TimeZone zone(c.zone);
    EXPECT_EQ(snapshot_stamp_at(c.taken), c.stamp);
    EXPECT_EQ(snapshot_instant(c.stamp), c.taken) << c.stamp;
    EXPECT_EQ(read_snapshot_stamp(c.stamp), c.local) << c.zone << " " << c.stamp;
    // A repeat's number changes neither.
    EXPECT_EQ(read_snapshot_stamp(std::string(c.stamp) + "-02"), c.local) << c.stamp;
  }
}

TEST(ClockChange, ALocalStampOfBeforeIsStillReadInThisComputersZone) {
  TimeZone zone("Europe/Berlin");
  EXPECT_EQ(read_snapshot_stamp("20270801-120000"), (SnapshotStamp{2027, 8, 1, 12, 0, 0, 120}));
  EXPECT_EQ(read_snapshot_stamp("20271201-120000-03"), (SnapshotStamp{2027, 12, 1, 12, 0, 0, 60}));
  EXPECT_EQ(snapshot_instant("20270801-120000"), utc(2027, 8, 1, 10, 0));
  // Either kind sorts by the instant: 23:00 local on the 30th came before 00:20Z on the 31st, and
  // 02:20 at +01:00 after 02:59:50 at +02:00.
  std::vector<std::string> stamps{"20271031-012000Z",    "20271031-005950Z", "20271030-230000",
                                  "20271031-012000Z-02", "00000000-000000",  "20271031-002000Z"};
  std::sort(stamps.begin(), stamps.end(),
            [](const std::string& a, const std::string& b) { return taken_before(a, b); });
  EXPECT_EQ(stamps, (std::vector<std::string>{"00000000-000000", "20271030-230000", "20271031-002000Z",
                                              "20271031-005950Z", "20271031-012000Z", "20271031-012000Z-02"}));
  for (const char* bad : {"20271031-002000z", "20271031-002000ZZ", "20271031-002000Z-01", "20271031-002000Z02",
                          "20271031-002000-Z", "20271331-002000Z"}) {
    EXPECT_FALSE(read_snapshot_stamp(bad).has_value()) << bad;
  }
}

// A database whose snapshots are taken by a clock the test moves, with a change between each.
struct ClockMoved : ::testing::Test {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  BackupSettings settings = default_backup_settings(db);
  std::shared_ptr<testing::MemoryStore> store = std::make_shared<testing::MemoryStore>();
  int edits = 0;
  void SetUp() override { make_shop(db); }

  void take_at(std::int64_t instant) {
    run_sql(db, "UPDATE t_customers SET visits = visits + 1 WHERE \"_id\" = 1");
    ++edits;
    auto outcome =
        take_snapshot(db, settings, {}, nullptr, [instant](const Connection&) { return snapshot_stamp_at(instant); });
    ASSERT_TRUE(outcome) << backup_error_text(outcome.error());
    ASSERT_TRUE(std::holds_alternative<snapshot_outcome::Taken>(outcome->kind));
  }
  // The visits of the first customer the snapshot holds: which edit it was taken after.
  std::int64_t visits_in(const std::filesystem::path& snapshot) {
    auto copy = open_read_only(snapshot);
    EXPECT_TRUE(copy);
    auto visits = copy->connection.first_int64("SELECT visits FROM t_customers WHERE \"_id\" = 1");
    return visits && *visits ? **visits : -1;
  }
};

std::vector<std::string> times_shown(const RestorePoints& points) {
  std::vector<std::string> out;
  for (const RestorePoint& p : points.points) {
    out.push_back(fmt::format("{:02}:{:02} {:+}", p.at.hour, p.at.minute, p.at.offset_minutes));
  }
  return out;
}

TEST_F(ClockMoved, InTheHourThatComesTwiceTheNewestIsTheOneTakenLast) {
  TimeZone zone("Europe/Berlin");
  settings.store = store;
  settings.key_prefix = "shop/";
  for (const std::int64_t at :
       {utc(2027, 10, 31, 0, 0), utc(2027, 10, 31, 0, 59, 50), utc(2027, 10, 31, 1, 20), utc(2027, 10, 31, 1, 25)}) {
    take_at(at);
  }
  const BackupStatus status = read_backup_status(db, settings);
  EXPECT_EQ(status.latest, "20271031-012500Z");
  EXPECT_EQ(status.snapshots, 4u);
  // The newest holds the last edit, so "the latest" restores the work of the doubled hour.
  const auto listed = list_snapshots(settings.folder, "Shop");
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(visits_in(listed.back().name), 3 + edits);

  const RestorePoints points = restore_points_on(db, settings, "20271031-120000");
  EXPECT_EQ(times_shown(points), (std::vector<std::string>{"02:25 +60", "02:20 +60", "02:59 +120", "02:00 +120"}));
  for (const RestorePoint& p : points.points) {
    EXPECT_EQ(p.days_ago, 0) << p.stamp;
    // Kept in both places, under the same name: the store's key carries the instant too.
    EXPECT_EQ(p.off_machine, "shop/Shop-" + p.stamp + ".vlk");
    EXPECT_TRUE(p.on_this_computer.has_value());
  }
  // Restoring the first of the doubled hour's points is restoring one with newer ones above it.
  auto examined = examine_restore_point(db, settings, "20271031-005950Z");
  ASSERT_TRUE(examined);
  bool warned = false;
  for (const RestoreCheck& w : examined->warnings) {
    if (const auto* newer = std::get_if<restore_check::NotTheNewest>(&w)) warned = newer->newer == 2;
  }
  EXPECT_TRUE(warned);
}

TEST_F(ClockMoved, RetentionKeepsTheNewestByInstantHereAndInTheStore) {
  TimeZone zone("Europe/Berlin");
  settings.store = store;
  settings.keep_recent = 2;
  settings.keep_days = 0;
  for (const std::int64_t at :
       {utc(2027, 10, 31, 0, 20), utc(2027, 10, 31, 0, 59, 50), utc(2027, 10, 31, 1, 20), utc(2027, 10, 31, 1, 25)}) {
    take_at(at);
  }
  ASSERT_TRUE(prune_snapshots(settings.folder, "Shop", settings.keep_recent, settings.keep_days, live_database_id(db)));
  std::vector<std::string> here;
  for (const Snapshot& s : list_snapshots(settings.folder, "Shop")) here.push_back(s.stamp);
  EXPECT_EQ(here, (std::vector<std::string>{"20271031-012000Z", "20271031-012500Z"}));
  auto there = list_offsite_snapshots(settings, "Shop", live_database_id(db));
  ASSERT_TRUE(there);
  std::vector<std::string> kept_there;
  for (const Snapshot& s : *there) kept_there.push_back(s.stamp);
  EXPECT_EQ(kept_there, here);
}

TEST_F(ClockMoved, ADayIsTheLocalDateAcrossBothChangesAndOldNamesSitAmongTheNew) {
  TimeZone zone("Europe/Berlin");
  std::filesystem::create_directories(settings.folder);
  // Named before, in local time: 23:30 on the 27th of March.
  take_at(utc(2027, 3, 27, 20, 0));
  std::filesystem::rename(list_snapshots(settings.folder, "Shop").back().name,
                          settings.folder / "Shop-20270327-233000.vlk");
  // 00:30Z on the 28th is 01:30 CET and 01:10Z is 03:10 CEST: one local day, the 28th; 23:30Z on the
  // 27th is 00:30 on the 28th, though its UTC date is the 27th.
  take_at(utc(2027, 3, 27, 23, 30));
  take_at(utc(2027, 3, 28, 0, 30));
  take_at(utc(2027, 3, 28, 1, 10));
  const RestorePoints points = restore_points_on(db, settings, "20270329-090000");
  EXPECT_EQ(times_shown(points), (std::vector<std::string>{"03:10 +120", "01:30 +60", "00:30 +60", "23:30 +60"}));
  std::vector<std::int64_t> days;
  for (const RestorePoint& p : points.points) days.push_back(p.days_ago);
  EXPECT_EQ(days, (std::vector<std::int64_t>{1, 1, 1, 2}));
  // One a day for two days: the newest of the 28th and the old name of the 27th.
  std::vector<std::string> kept;
  for (const Snapshot& s : retained_snapshots(list_snapshots(settings.folder, "Shop"), 0, 2)) kept.push_back(s.stamp);
  EXPECT_EQ(kept, (std::vector<std::string>{"20270327-233000", "20270328-011000Z"}));
}

TEST_F(ClockMoved, LordHowesHalfHourComesTwiceAndTheLastTakenIsTheLatest) {
  TimeZone zone("Australia/Lord_Howe");
  take_at(utc(2027, 4, 3, 14, 45));  // 01:45 at +11:00
  take_at(utc(2027, 4, 3, 15, 10));  // 01:40 at +10:30
  take_at(utc(2027, 4, 3, 15, 15));  // 01:45 at +10:30
  EXPECT_EQ(read_backup_status(db, settings).latest, "20270403-151500Z");
  const RestorePoints points = restore_points_on(db, settings, "20270404-120000");
  EXPECT_EQ(times_shown(points), (std::vector<std::string>{"01:45 +630", "01:40 +630", "01:45 +660"}));
}

}  // namespace clock_change_test
}  // namespace velk::core::backup
