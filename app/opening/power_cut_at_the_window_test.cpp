// A window's saves, alone or from several desks at once, with the power cut at each write or sync of
// the database's files in turn, opened again as a person opens it when the power returns: whatever
// the disk kept of the lock file (all of it, its mark from before the last save, or nothing, as a
// file never synced may come back), the file's own log is replayed, never set aside, and every save
// the log had synced is there; also with the last write of each file torn, and with each write or
// sync failing in turn instead, when every save acknowledged is there. And a snapshot and a
// staged restore cut so, the restore also with each write or sync failing in turn.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/opening/open_in_window.hpp"
#include "app/opening/opening_testing.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/faulty_files_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/lived_in_testing.hpp"

namespace velk::app {
namespace power_cut_at_the_window_test {

namespace fs = std::filesystem;
namespace t = velk::core::testing;
using core::engine::LivedIn;

using testing::ann;
using testing::insert_request;

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int saves = 3;
// A cut at every third write or sync: the roads' writes are alike from one save to the next.
constexpr int stride = 3;

// A lived-in database made through a window and closed, and a copy of it each cut starts from.
struct Made {
  t::TestFolder folder;
  fs::path db = folder / "Shop.vlk";
  fs::path kept = folder / "Shop.kept";
  LivedIn lived;
  std::int64_t orders = -1;  // the records of its table of every field type

  // The kept copy laid down at the path, with nothing beside it.
  void start_over() const {
    for (const char* side : {"-wal", "-shm", "-journal", ".lock"}) fs::remove(db.string() + side);
    fs::copy_file(kept, db, fs::copy_options::overwrite_existing);
  }
};

void make_lived_in(Made& m) {
  {
    auto made = core::db::create_database_file(m.db, "Shop");
    ASSERT_TRUE(made) << made.error().text();
    ASSERT_TRUE(made->connection.exec(t::people_setup));
  }
  auto opened = open_in_window({m.db, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(opened) << window_error_text(opened.error());
  const auto& engine = *opened->local.engine->shared_engine();
  m.lived = core::engine::live_in(*opened->local.engine->shared_engine());
  ASSERT_TRUE(m.lived.failures.empty()) << m.lived.failures.front();
  m.orders = engine.database.connection.first_int64("SELECT count(*) FROM " + core::db::quote_ident(m.lived.orders))
                 ->value_or(-1);
  opened = std::unexpected(WindowError{window_error::NothingOpen{}});
  fs::copy_file(m.db, m.kept);
}

TEST(PowerCutAtTheWindow, TheFilesOwnLogIsReplayedWhateverTheDiskKeptOfTheLockFile) {
  Made m;
  ASSERT_NO_FATAL_FAILURE(make_lived_in(m));
  const fs::path& db = m.db;
  const LivedIn& lived = m.lived;
  const std::int64_t before = m.orders;
  const std::string orders = core::db::quote_ident(lived.orders);
  int points = 0;
  int set_aside = 0;
  // What the disk kept of the lock file: all of it, its mark from before the last save (a last
  // write lost), or nothing.
  enum class Lock { kept, older, lost };
  struct Form {
    Lock lock;
    t::AfterCut after;
    int desks = 1;      // each saving at once through the one engine, as the host serves them
    bool fail = false;  // the disk fails the write or sync once, the power staying on
    // The turn cuts every log it copied whole, however short, as it cuts a long one (its cut and
    // the sync after it are writes and syncs of the log like the others).
    bool cut_logs = false;
    int every = stride;
  };
  for (const Form form :
       {Form{Lock::kept, t::AfterCut::synced}, Form{Lock::older, t::AfterCut::synced},
        Form{Lock::lost, t::AfterCut::synced}, Form{Lock::lost, t::AfterCut::last_write_torn},
        Form{Lock::kept, t::AfterCut::synced, 4}, Form{Lock::lost, t::AfterCut::synced, 4},
        Form{Lock::kept, t::AfterCut::synced, 1, true}, Form{Lock::kept, t::AfterCut::synced, 4, true},
        Form{Lock::kept, t::AfterCut::synced, 1, false, true, 2},
        Form{Lock::older, t::AfterCut::synced, 1, false, true}, Form{Lock::kept, t::AfterCut::synced, 1, true, true}}) {
    const int saved_in_all = saves * form.desks;
    for (int at = 1;; at += form.every * form.desks * (form.fail ? 2 : 1)) {
      SCOPED_TRACE(fmt::format("{} desks, {} at write or sync {}, the lock file {}{}{}", form.desks,
                               form.fail ? "the disk failing" : "the power cut", at,
                               form.lock == Lock::kept    ? "kept"
                               : form.lock == Lock::older ? "as before the last save"
                                                          : "lost",
                               form.after == t::AfterCut::last_write_torn ? ", the last write torn" : "",
                               form.cut_logs ? ", each log cut once copied" : ""));
      m.start_over();
      int on_disk = 0;
      bool cut = false;
      std::uint64_t cuts = 0;  // logs the turn cut
      std::vector<std::string> lock_texts;
      {
        t::FaultyFiles layer;
        auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
        ASSERT_TRUE(window) << window_error_text(window.error());
        auto& engine = *window->local.engine->shared_engine();
        engine.checkpoint_turn.settle();
        if (form.cut_logs) engine.checkpoint_turn.set_cut_from(0);
        lock_texts.push_back(text_of(db.string() + ".lock"));
        if (form.fail) {
          layer.arm({t::FaultyFile::any, t::FaultyCall::any, at, t::Fault::io_error, 1});
        } else {
          layer.cut_power_at(at);
        }
        std::vector<int> syncs_at_answer;
        std::mutex answered;
        const auto desk = [&](int first) {
          for (int n = first; n < first + saves; ++n) {
            const std::string answer =
                core::engine::handle_request_text(engine, t::full_caller, insert_request(lived, n));
            if (answer.starts_with(R"({"error")")) break;
            std::lock_guard hold(answered);
            syncs_at_answer.push_back(layer.log_syncs());
            if (form.desks > 1) continue;
            engine.checkpoint_turn.settle();
            lock_texts.push_back(text_of(db.string() + ".lock"));
          }
        };
        if (form.desks == 1) {
          desk(1);
        } else {
          std::vector<std::thread> desks;
          for (int d = 0; d < form.desks; ++d) desks.emplace_back(desk, 1 + d * saves);
          for (std::thread& d : desks) d.join();
          engine.checkpoint_turn.settle();
        }
        for (int synced : syncs_at_answer) on_disk += layer.log_syncs() > synced ? 1 : 0;
        cuts = engine.checkpoint_turn.cuts();
        if (form.fail) {
          // With the power on, every save acknowledged is the disk's.
          cut = layer.faults_made() > 0;
          on_disk = static_cast<int>(syncs_at_answer.size());
          layer.clear();
          window = std::unexpected(WindowError{window_error::NothingOpen{}});
        } else {
          cut = layer.power_is_cut();
          layer.cut_power();
          window = std::unexpected(WindowError{window_error::NothingOpen{}});
          layer.bring_power_back(form.after);
        }
      }
      if (form.lock == Lock::lost) fs::resize_file(db.string() + ".lock", 0);
      if (form.lock == Lock::older) {
        std::ofstream(db.string() + ".lock", std::ios::binary | std::ios::trunc)
            << lock_texts.at(lock_texts.size() >= 2 ? lock_texts.size() - 2 : 0);
      }
      ++points;
      auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
      ASSERT_TRUE(opened) << window_error_text(opened.error());
      set_aside += opened->report.logs_set_aside.empty() ? 0 : 1;
      EXPECT_TRUE(opened->report.logs_set_aside.empty());
      const auto& connection = opened->local.engine->shared_engine()->database.connection;
      EXPECT_EQ(connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
      const std::int64_t now = connection.first_int64("SELECT count(*) FROM " + orders)->value_or(-1);
      EXPECT_GE(now, before + on_disk);
      EXPECT_LE(now, before + saved_in_all);
      if (!cut) {
        if (form.cut_logs) EXPECT_EQ(cuts, static_cast<std::uint64_t>(saves)) << "a log cut after each save";
        break;
      }
    }
  }
  std::fprintf(stderr, "%d cuts at the window, %d set a log aside\n", points, set_aside);
}

// A snapshot taken beside a window's saves, the power cut at each write or sync of its files in turn,
// or the disk failing each in turn: the live file opens whole with its own log, every copy the
// backups folder lists afterwards reads whole, and nothing unfinished is left once the database is
// opened again.
TEST(PowerCutAtTheWindow, ASnapshotCutAnywhereLeavesOnlyWholeCopies) {
  Made m;
  ASSERT_NO_FATAL_FAILURE(make_lived_in(m));
  const fs::path& db = m.db;
  const LivedIn& lived = m.lived;
  const core::backup::BackupSettings settings = core::backup::default_backup_settings(db);
  // Runs the road with the power cut at `at` (none past its end), or with `fail` that write or sync
  // failing once; the calls it counted.
  const auto cut_at = [&](int at, bool& cut, bool fail = false) {
    m.start_over();
    fs::remove_all(settings.folder);
    t::FaultyFiles layer;
    auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    EXPECT_TRUE(window) << window_error_text(window.error());
    if (!window) return 0;
    auto& engine = *window->local.engine->shared_engine();
    engine.checkpoint_turn.settle();
    if (fail) {
      layer.arm({t::FaultyFile::any, t::FaultyCall::any, at, t::Fault::io_error, 1});
    } else {
      layer.cut_power_at(at);
    }
    velk::ignore(core::engine::handle_request_text(engine, t::full_caller, insert_request(lived, 1)),
                 "a save the cut refuses is the cut's");
    engine.checkpoint_turn.settle();
    velk::ignore(core::backup::take_snapshot(db, settings, {}), "a snapshot the cut stops is left unfinished");
    velk::ignore(core::engine::handle_request_text(engine, t::full_caller, insert_request(lived, 2)),
                 "a save the cut refuses is the cut's");
    engine.checkpoint_turn.settle();
    const int calls = layer.calls_counted();
    cut = layer.power_is_cut();
    if (fail) {
      layer.clear();
      window = std::unexpected(WindowError{window_error::NothingOpen{}});
      return calls;
    }
    layer.cut_power();
    window = std::unexpected(WindowError{window_error::NothingOpen{}});
    layer.bring_power_back(t::AfterCut::synced);
    return calls;
  };
  bool cut = false;
  const int calls = cut_at(1 << 30, cut);
  ASSERT_FALSE(cut);
  ASSERT_GT(calls, 0);
  // About thirty cuts over the road, whatever its length, and ten failures.
  std::vector<std::pair<int, bool>> faults;  // where, and whether a failure rather than a cut
  for (int at = 1; at <= calls; at += std::max(1, calls / 30)) faults.emplace_back(at, false);
  for (int at = 1; at <= calls; at += std::max(1, calls / 10)) faults.emplace_back(at, true);
  int points = 0;
  int copies = 0;
  for (const auto& [at, fail] : faults) {
    SCOPED_TRACE(fail ? fmt::format("write or sync {} of {} failed", at, calls)
                      : fmt::format("the power cut at write or sync {} of {}", at, calls));
    cut_at(at, cut, fail);
    ++points;
    auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(opened) << window_error_text(opened.error());
    EXPECT_TRUE(opened->report.logs_set_aside.empty());
    EXPECT_EQ(
        opened->local.engine->shared_engine()->database.connection.first_text("PRAGMA integrity_check")->value_or(""),
        "ok");
    opened = std::unexpected(WindowError{window_error::NothingOpen{}});
    if (!fs::exists(settings.folder)) continue;
    for (const auto& entry : fs::directory_iterator(settings.folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".unfinished"), std::string::npos) << name << " left once the database opened again";
      if (!core::backup::is_backup_copy(entry.path())) continue;
      ++copies;
      auto copy = core::db::Connection::open(core::db::read_only_uri(entry.path(), true),
                                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
      ASSERT_TRUE(copy) << name;
      EXPECT_EQ(copy->first_text("PRAGMA integrity_check")->value_or(""), "ok") << name;
    }
  }
  std::fprintf(stderr, "%d cuts and failures of a snapshot at the window, %d kept copies read whole\n", points, copies);
}

// A restore staged while the window works, from a point taken before the day's save, and carried out
// as the window opens again, where a save follows: the power cut at each write or sync of the road in
// turn, and the disk failing each in turn. Afterwards the window opens on a whole file with its own
// log: a restore whose staging was answered is carried out, the point's records in the file and the
// file it replaced kept beside it with the save; one never answered leaves the file as it was; no
// staged copy or marker is left once it opens.
TEST(PowerCutAtTheWindow, AStagedRestoreIsCarriedOutOrLeavesTheFileAsItWas) {
  Made m;
  ASSERT_NO_FATAL_FAILURE(make_lived_in(m));
  const fs::path& db = m.db;
  const LivedIn& lived = m.lived;
  const core::backup::BackupSettings settings = core::backup::default_backup_settings(db);
  const std::string stamp = "20270102-080000Z";
  const fs::path points = m.folder / "points.kept";
  {
    auto taken =
        core::backup::take_snapshot(db, settings, {}, nullptr, [&](const core::db::Connection&) { return stamp; });
    ASSERT_TRUE(taken) << core::backup::backup_error_text(taken.error());
    fs::copy(settings.folder, points, fs::copy_options::recursive);
  }
  const std::string orders = core::db::quote_ident(lived.orders);
  const auto records_at = [&](const fs::path& file) {
    auto look =
        core::db::Connection::open(core::db::read_only_uri(file, false), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!look) return std::int64_t{-1};
    return look->first_int64("SELECT count(*) FROM " + orders)->value_or(-1);
  };
  // What the road came to before the power went or the disk failed.
  struct Ran {
    bool staged = false;  // the staging was answered
    bool saved = false;   // the save in the restored file was acknowledged
    bool synced = false;  // and a sync of its log followed
  };
  // Runs the road: `arm` sets the layer once the day's save is on the disk, and the road goes on
  // from one step to the next while `stopped` says the layer has not stopped it.
  const auto road = [&](t::FaultyFiles& layer, const std::function<void()>& arm, const std::function<bool()>& stopped) {
    Ran ran;
    auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    EXPECT_TRUE(window) << window_error_text(window.error());
    if (!window) return ran;
    auto& engine = *window->local.engine->shared_engine();
    EXPECT_FALSE(
        core::engine::handle_request_text(engine, t::full_caller, insert_request(lived, 1)).starts_with(R"({"error")"));
    engine.checkpoint_turn.settle();
    arm();
    ran.staged = core::backup::stage_restore(db, settings, stamp).has_value();
    window = std::unexpected(WindowError{window_error::NothingOpen{}});
    if (!ran.staged || stopped()) return ran;
    window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    if (!window || !window->report.restore || stopped()) return ran;
    auto& restored = *window->local.engine->shared_engine();
    ran.saved = !core::engine::handle_request_text(restored, t::full_caller, insert_request(lived, 2))
                     .starts_with(R"({"error")");
    const int syncs = layer.log_syncs();
    restored.checkpoint_turn.settle();
    ran.synced = ran.saved && layer.log_syncs() > syncs;
    return ran;
  };
  const auto start_over = [&] {
    for (const auto& entry : fs::directory_iterator(m.folder.path())) {
      if (entry.path() == m.kept || entry.path() == points) continue;
      if (entry.is_directory()) {
        for (const auto& inside : fs::recursive_directory_iterator(entry.path()))
          fs::permissions(inside.path(), fs::perms::owner_all, fs::perm_options::add);
      }
      fs::remove_all(entry.path());
    }
    m.start_over();
    fs::copy(points, settings.folder, fs::copy_options::recursive);
  };
  // The window opened when the power is back or the disk sound: the restore carried out or the file
  // as it was, and nothing of the restore left half done. `least` and `most`: the saves after the
  // restore the file may hold.
  const auto opens_as_it_should = [&](const Ran& ran, int least, int most) {
    const std::int64_t now = testing::records_opened_again(db, orders);
    EXPECT_FALSE(fs::exists(core::backup::restore_marker_path(db)));
    EXPECT_FALSE(fs::exists(core::backup::pending_copy_path(db)));
    std::vector<fs::path> replaced;
    for (const auto& entry : fs::directory_iterator(m.folder.path()))
      if (core::backup::is_replaced_copy(entry.path())) replaced.push_back(entry.path());
    if (!ran.staged) {
      EXPECT_EQ(now, m.orders + 1) << "a restore never answered leaves the file as it was";
      EXPECT_TRUE(replaced.empty());
      return;
    }
    EXPECT_GE(now, m.orders + least) << "the point's records, and the save after the restore";
    EXPECT_LE(now, m.orders + most);
    ASSERT_EQ(replaced.size(), 1u) << "the file the restore replaced is kept beside it";
    EXPECT_EQ(records_at(replaced.front()), m.orders + 1) << "the save before the restore";
  };

  // The road's length, run whole.
  int calls = 0;
  {
    start_over();
    t::FaultyFiles layer;
    const Ran ran = road(layer, [&] { layer.cut_power_at(1 << 30); }, [] { return false; });
    calls = layer.calls_counted();
    ASSERT_TRUE(ran.synced);
  }
  ASSERT_GT(calls, 0);
  // About a dozen cuts over the road and half as many failures, whatever its length.
  int cuts = 0;
  int restored = 0;  // of the cuts and failures, those after the staging was answered
  for (int at = 1; at <= calls; at += std::max(1, calls / 12)) {
    SCOPED_TRACE(fmt::format("the power cut at write or sync {} of {}", at, calls));
    start_over();
    Ran ran;
    {
      t::FaultyFiles layer;
      ran = road(layer, [&] { layer.cut_power_at(at); }, [&] { return layer.power_is_cut(); });
      layer.cut_power();
      layer.bring_power_back(t::AfterCut::synced);
    }
    ++cuts;
    restored += ran.staged ? 1 : 0;
    // A save acknowledged after the log's last sync may be lost, as synchronous=NORMAL allows.
    ASSERT_NO_FATAL_FAILURE(opens_as_it_should(ran, ran.synced ? 1 : 0, ran.saved ? 1 : 0));
  }
  int failures = 0;
  for (int at = 1; at <= calls; at += std::max(1, calls / 6)) {
    SCOPED_TRACE(fmt::format("write or sync {} of {} failed", at, calls));
    start_over();
    Ran ran;
    {
      t::FaultyFiles layer;
      ran = road(
          layer, [&] { layer.arm({t::FaultyFile::any, t::FaultyCall::any, at, t::Fault::io_error, 1}); },
          [] { return false; });
      layer.clear();
    }
    ++failures;
    restored += ran.staged ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(opens_as_it_should(ran, ran.saved ? 1 : 0, ran.saved ? 1 : 0));
  }
  std::fprintf(stderr, "a restore at the window: %d writes and syncs, %d cuts and %d failures, %d after its staging\n",
               calls, cuts, failures, restored);
}

}  // namespace power_cut_at_the_window_test
}  // namespace velk::app
