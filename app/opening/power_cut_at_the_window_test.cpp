// A window's saves, alone or from several desks at once, with the power cut at each write or sync of
// the database's files in turn, opened again as a person opens it when the power returns: whatever
// the disk kept of the lock file (all of it, its mark from before the last save, or nothing, as a
// file never synced may come back), the file's own log is replayed, never set aside, and every save
// the log had synced is there; also with the last write of each file torn. And a snapshot cut so.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/opening/open_in_window.hpp"
#include "app/opening/opening_testing.hpp"
#include "core/backup/backup_settings.hpp"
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
    int desks = 1;  // each saving at once through the one engine, as the host serves them
  };
  for (const Form form : {Form{Lock::kept, t::AfterCut::synced}, Form{Lock::older, t::AfterCut::synced},
                          Form{Lock::lost, t::AfterCut::synced}, Form{Lock::lost, t::AfterCut::last_write_torn},
                          Form{Lock::kept, t::AfterCut::synced, 4}, Form{Lock::lost, t::AfterCut::synced, 4}}) {
    const int saved_in_all = saves * form.desks;
    for (int at = 1;; at += stride * form.desks) {
      SCOPED_TRACE(fmt::format("{} desks, the power cut at write or sync {}, the lock file {}{}", form.desks, at,
                               form.lock == Lock::kept    ? "kept"
                               : form.lock == Lock::older ? "as before the last save"
                                                          : "lost",
                               form.after == t::AfterCut::last_write_torn ? ", the last write torn" : ""));
      m.start_over();
      int on_disk = 0;
      bool cut = false;
      std::vector<std::string> lock_texts;
      {
        t::FaultyFiles layer;
        auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
        ASSERT_TRUE(window) << window_error_text(window.error());
        auto& engine = *window->local.engine->shared_engine();
        engine.checkpoint_turn.settle();
        lock_texts.push_back(text_of(db.string() + ".lock"));
        layer.cut_power_at(at);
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
        cut = layer.power_is_cut();
        layer.cut_power();
        window = std::unexpected(WindowError{window_error::NothingOpen{}});
        layer.bring_power_back(form.after);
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
      if (!cut) break;
    }
  }
  std::fprintf(stderr, "%d cuts at the window, %d set a log aside\n", points, set_aside);
}

// A snapshot taken beside a window's saves, the power cut at each write or sync of its files in turn:
// the live file opens whole with its own log, every copy the backups folder lists afterwards reads
// whole, and nothing unfinished is left once the database is opened again.
TEST(PowerCutAtTheWindow, ASnapshotCutAnywhereLeavesOnlyWholeCopies) {
  Made m;
  ASSERT_NO_FATAL_FAILURE(make_lived_in(m));
  const fs::path& db = m.db;
  const LivedIn& lived = m.lived;
  const core::backup::BackupSettings settings = core::backup::default_backup_settings(db);
  // Runs the road with the power cut at `at` (none past its end); the calls it counted.
  const auto cut_at = [&](int at, bool& cut) {
    m.start_over();
    fs::remove_all(settings.folder);
    t::FaultyFiles layer;
    auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    EXPECT_TRUE(window) << window_error_text(window.error());
    if (!window) return 0;
    auto& engine = *window->local.engine->shared_engine();
    engine.checkpoint_turn.settle();
    layer.cut_power_at(at);
    velk::ignore(core::engine::handle_request_text(engine, t::full_caller, insert_request(lived, 1)),
                 "a save the cut refuses is the cut's");
    engine.checkpoint_turn.settle();
    velk::ignore(core::backup::take_snapshot(db, settings, {}), "a snapshot the cut stops is left unfinished");
    velk::ignore(core::engine::handle_request_text(engine, t::full_caller, insert_request(lived, 2)),
                 "a save the cut refuses is the cut's");
    engine.checkpoint_turn.settle();
    const int calls = layer.calls_counted();
    cut = layer.power_is_cut();
    layer.cut_power();
    window = std::unexpected(WindowError{window_error::NothingOpen{}});
    layer.bring_power_back(t::AfterCut::synced);
    return calls;
  };
  bool cut = false;
  const int calls = cut_at(1 << 30, cut);
  ASSERT_FALSE(cut);
  ASSERT_GT(calls, 0);
  // About thirty cuts over the road, whatever its length.
  const int step = std::max(1, calls / 30);
  int points = 0;
  int copies = 0;
  for (int at = 1; at <= calls; at += step) {
    SCOPED_TRACE(fmt::format("the power cut at write or sync {} of {}", at, calls));
    cut_at(at, cut);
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
  std::fprintf(stderr, "%d cuts of a snapshot at the window, %d kept copies read whole\n", points, copies);
}

}  // namespace power_cut_at_the_window_test
}  // namespace velk::app
