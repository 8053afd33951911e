// The mark kept in the lock file, and the log judged by it, on hostile bytes.
#include "core/db/files/log_owner.hpp"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::db {
namespace log_owner_test {

namespace fs = std::filesystem;
using testing::TestFolder;

LogMark sample_mark() {
  LogMark mark;
  for (std::size_t i = 0; i < mark.salt.size(); ++i) mark.salt[i] = static_cast<unsigned char>(0xa0 + i);
  for (std::size_t i = 0; i < mark.last.size(); ++i) {
    mark.round_start[i] = static_cast<unsigned char>(i);
    mark.last[i] = static_cast<unsigned char>(255 - i);
  }
  mark.database_id = "0123456789abcdef";
  return mark;
}

TEST(LogMarkText, ReadsBackWhatItWroteAndNothingElse) {
  const LogMark mark = sample_mark();
  const std::string text = log_mark_text(mark);
  ASSERT_EQ(read_log_mark(text), mark);
  LogMark no_id = mark;
  no_id.database_id.clear();
  EXPECT_EQ(read_log_mark(log_mark_text(no_id)), no_id);
  // A mark is written over the last one in place: one of the same database always has one length.
  LogMark later = mark;
  later.last[3] ^= 0x55;
  EXPECT_EQ(log_mark_text(later).size(), text.size());

  std::string upper = text;
  upper[5] = 'A';
  const std::string cases[] = {
      "",
      "file 2049 1234567 1700000000.123456789\n",  // an older release's note of where the file lay
      text.substr(0, text.size() - 1),             // no end of line
      text.substr(0, 40),
      upper,
      text.substr(0, text.size() - 2) + "\n",  // half a byte of the id
      "log " + std::string(16, 'z') + text.substr(20),
      text.substr(0, text.size() - 1) + std::string(200, 'a') + "\n",  // an id longer than any made
  };
  for (const std::string& bad : cases) EXPECT_FALSE(read_log_mark(bad)) << bad;
  // A mark is never made of an id too long to write.
  EXPECT_TRUE(next_log_mark(std::nullopt, std::string(65, 'x'), mark.last, {}).database_id.empty());
}

TEST(LogMarkText, TheRoundsStartStaysUntilTheRoundChanges) {
  FileSeen::Header first{};
  FileSeen::Header second{};
  second[24] = 7;
  FileSeen::LogState round{{1, 2}, 0, 0};
  const LogMark opened = next_log_mark(std::nullopt, "id", first, round);
  EXPECT_EQ(opened.round_start, first);
  const LogMark later = next_log_mark(opened, "id", second, round);
  EXPECT_EQ(later.round_start, first);
  EXPECT_EQ(later.last, second);
  FileSeen::LogState next_round{{2, 9}, 0, 0};
  const LogMark anew = next_log_mark(later, "id", second, next_round);
  EXPECT_EQ(anew.round_start, second);
}

// A mark is made durable whenever an opening after a power cut would need it to vouch for the log:
// the file's header or the database changed, or the rounds since the last durable one near the
// number an opening looks past it; a new round alone waits.
TEST(LogMarkText, AMarkIsSyncedOnceItsDurableOneNoLongerVouchesForTheLog) {
  const LogMark synced = sample_mark();
  const auto later_by = [&](std::uint32_t rounds) {
    LogMark m = synced;
    std::uint32_t first = (std::uint32_t{m.salt[0]} << 24) | (std::uint32_t{m.salt[1]} << 16) |
                          (std::uint32_t{m.salt[2]} << 8) | m.salt[3];
    first += rounds;
    for (int i = 0; i < 4; ++i) m.salt[i] = static_cast<unsigned char>(first >> (24 - 8 * i));
    m.salt[5] ^= 0x3c;  // the salt's second word is drawn anew each round
    return m;
  };
  LogMark moved_header = synced;
  moved_header.last[28] ^= 1;
  LogMark other_id = synced;
  other_id.database_id = "another";
  struct Case {
    const char* what;
    std::optional<LogMark> synced;
    LogMark now;
    bool sync;
  };
  const std::vector<Case> cases = {
      {"nothing synced yet", std::nullopt, synced, true},
      {"the same mark", synced, synced, false},
      {"the next round", synced, later_by(1), false},
      {"32 rounds on", synced, later_by(32), false},
      {"33 rounds on", synced, later_by(33), true},
      {"a round before it, as a new log file's random salt may be", synced, later_by(0xffffffffu), true},
      {"the header moved", synced, moved_header, true},
      {"another database", synced, other_id, true},
  };
  for (const Case& c : cases) EXPECT_EQ(mark_to_sync(c.synced, c.now), c.sync) << c.what;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A log with commits in it, left as a killed program leaves it.
void leave_a_log(const fs::path& db) {
  ASSERT_TRUE(create_database_file(db, "Shop"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto c = Connection::open(db.native(), SQLITE_OPEN_READWRITE);
    const bool done = c && c->exec(
                               "PRAGMA wal_autocheckpoint = 0; CREATE TABLE t_kept (x TEXT); INSERT INTO t_kept "
                               "VALUES ('a'), ('b')");
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What is not shown to be another file's is the file's own, and a log SQLite would read as empty is
// no one's: nothing is set aside for it.
TEST(LogOwner, OnlyALogShownToBeAnothersIsAnothers) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  leave_a_log(db);
  const fs::path wal = db.string() + "-wal";
  const std::string log = bytes_of(wal);
  ASSERT_GT(log.size(), 32u);
  const auto header = database_header_at(db);
  ASSERT_TRUE(header);

  LogMark own;
  std::copy(log.begin() + 16, log.begin() + 24, own.salt.begin());
  own.round_start = *header;
  own.last = *header;
  LogMark other_round = own;
  other_round.salt[0] ^= 1;
  LogMark other_header = own;
  other_header.round_start[24] ^= 1;
  other_header.last[24] ^= 1;

  EXPECT_EQ(log_owner(db, std::nullopt), LogOwner::unproven) << "no mark: nothing shown either way";
  EXPECT_EQ(log_owner(db, own), LogOwner::this_file);
  EXPECT_EQ(log_owner(db, other_round), LogOwner::unproven) << "another round: nothing shown";
  EXPECT_EQ(log_owner(db, other_header), LogOwner::another);

  std::string broken = log;
  broken[25] ^= 1;  // the header's checksum
  write_bytes(wal, broken);
  EXPECT_EQ(log_owner(db, other_header), LogOwner::none);
  write_bytes(wal, log.substr(0, 32));  // a header and no frame
  EXPECT_EQ(log_owner(db, other_header), LogOwner::none);
  std::string stale = log;
  stale[32 + 8] ^= 1;  // the first frame is of an earlier round
  write_bytes(wal, stale);
  EXPECT_EQ(log_owner(db, other_header), LogOwner::none);
  write_bytes(wal, log.substr(0, 40));  // cut inside the first frame's header
  EXPECT_EQ(log_owner(db, other_header), LogOwner::none);
  std::string torn = log;
  torn[32 + 24 + 700] ^= 1;  // the first frame's page, which its checksum no longer sums
  write_bytes(wal, torn);
  EXPECT_EQ(log_owner(db, other_header), LogOwner::none) << "SQLite replays nothing after a torn frame";

  write_bytes(wal, log);
  fs::remove(db);
  EXPECT_EQ(log_owner(db, std::nullopt), LogOwner::another) << "a log beside no database is no file's";
  fs::remove(wal);
  EXPECT_EQ(log_owner(db, own), LogOwner::none);
}

// A database of one table and its index, closed as a window closes it, with `rows` records; with
// `another_first`, a table of its own made before them, so its pages lie elsewhere.
void make_shop(const fs::path& db, int rows, bool another_first = false) {
  ASSERT_TRUE(create_database_file(db, "Shop"));
  auto c = Connection::open(db.native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(c);
  if (another_first) ASSERT_TRUE(c->exec("CREATE TABLE t_first (y); INSERT INTO t_first VALUES (zeroblob(9000))"));
  ASSERT_TRUE(c->exec("CREATE TABLE t_kept (n INTEGER, x TEXT); CREATE INDEX t_kept_n ON t_kept (n)"));
  for (int n = 0; n < rows; ++n)
    ASSERT_TRUE(c->exec("INSERT INTO t_kept VALUES (" + std::to_string(n) + ", printf('%.300c', 'r'))"));
}

// Runs `sql` in a child that is killed with its log beside the file: nothing is checkpointed.
// With `mark_at`, the child first commits `before`, then writes there the mark an engine would
// have kept after checkpointing it all, then starts the log over and runs `sql`.
void run_then_die(const fs::path& db, const std::string& sql, const fs::path& mark_at = {},
                  const std::string& before = {}) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto c = Connection::open(db.native(), SQLITE_OPEN_READWRITE);
    if (!c || !c->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0")) ::_exit(1);
    if (!mark_at.empty()) {
      if (!c->exec(before)) ::_exit(2);
      const std::string log = bytes_of(db.string() + "-wal");
      if (log.size() < 32 || !c->exec("PRAGMA wal_checkpoint(RESTART)")) ::_exit(3);
      const auto header = database_header_at(db);
      if (!header) ::_exit(4);
      LogMark mark;
      std::copy(log.begin() + 16, log.begin() + 24, mark.salt.begin());
      mark.round_start = *header;
      mark.last = *header;
      write_bytes(mark_at, log_mark_text(mark));
    }
    ::_exit(c->exec(sql) ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

std::int64_t rows_in(const fs::path& db) {
  auto c = Connection::open(db.native(), SQLITE_OPEN_READONLY);
  if (!c) return -1;
  auto n = c->first_int64("SELECT count(*) FROM t_kept");
  return n && *n ? **n : -1;
}

const std::string more_rows =
    "WITH RECURSIVE k(n) AS (SELECT 1000 UNION ALL SELECT n + 1 FROM k WHERE n < 1150) "
    "INSERT INTO t_kept SELECT n, printf('%.300c', 'm') FROM k";

// The file's own log is never shown to be another's, whatever is left of its mark: a power cut keeps
// the log's frames and loses the lock file's last writes (or all of it), and within a run of the log
// SQLite leaves the header's change counter standing, so only what truly tells a file apart may
// judge. A mark of the round before, made durable after its checkpoint, vouches for the round after.
TEST(LogOwner, TheFilesOwnLogIsNeverAnothersWhateverIsLeftOfItsMark) {
  struct Case {
    const char* what;
    std::string sql;
    bool with_mark;
    LogOwner owner;
  };
  const std::vector<Case> cases = {
      {"records added, no mark", more_rows, false, LogOwner::unproven},
      {"a record changed in place, no mark", "UPDATE t_kept SET x = 'changed' WHERE n = 3", false, LogOwner::unproven},
      {"a table made, no mark", "CREATE TABLE t_more (y); INSERT INTO t_more VALUES (1)", false, LogOwner::unproven},
      {"records added in the round after the mark", more_rows, true, LogOwner::this_file},
      {"a record changed in the round after the mark", "UPDATE t_kept SET x = 'changed' WHERE n = 3", true,
       LogOwner::this_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path db = folder / "Shop.vlk";
    make_shop(db, 40);
    const fs::path mark_file = folder / "mark";
    run_then_die(db, c.sql, c.with_mark ? mark_file : fs::path(), "INSERT INTO t_kept VALUES (-1, 'before')");
    const std::optional<LogMark> mark = c.with_mark ? read_log_mark(bytes_of(mark_file)) : std::nullopt;
    ASSERT_EQ(mark.has_value(), c.with_mark);
    EXPECT_EQ(log_owner(db, mark), c.owner);
    EXPECT_TRUE(reads_whole_through_log(db));
    if (c.with_mark) {
      // A mark of another database is no mark of this one's rounds.
      LogMark theirs = *mark;
      theirs.database_id = "another";
      EXPECT_EQ(log_owner(db, theirs), LogOwner::another);
      // Nor one whose file the header never was.
      LogMark unseen = *mark;
      unseen.last[60] ^= 1;
      unseen.round_start = unseen.last;
      EXPECT_EQ(log_owner(db, unseen), LogOwner::unproven);
    }
  }
}

// Another database's live log beside a closed file, the two made by the same steps: shown to be
// another's by its frames where they contradict the file (the size its commits leave, the schema's
// page), and otherwise found out by the file no longer reading whole through it. (A log that
// rebuilds every page it touches the way this file's own would is told by neither: only the mark
// tells that one.)
TEST(LogOwner, AnotherDatabasesLogBesideAClosedFileIsToldFromItsFrames) {
  struct Case {
    const char* what;
    int their_rows;
    bool laid_out_apart;
    std::string sql;
    LogOwner owner;
  };
  const std::vector<Case> cases = {
      {"a larger one, a record changed in place", 400, false, "UPDATE t_kept SET x = 'theirs' WHERE n = 3",
       LogOwner::another},
      {"a smaller one, a record changed in place", 10, false, "UPDATE t_kept SET x = 'theirs' WHERE n = 3",
       LogOwner::another},
      {"a larger one, records added", 400, false, more_rows, LogOwner::unproven},
      {"one laid out apart, records added", 40, true, more_rows, LogOwner::unproven},
      {"one laid out apart, a record changed in place", 40, true, "UPDATE t_kept SET x = 'theirs' WHERE n = 3",
       LogOwner::another},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path ours = folder / "Shop.vlk";
    const fs::path theirs = folder / "Theirs" / "Shop.vlk";
    fs::create_directory(theirs.parent_path());
    make_shop(ours, 40);
    make_shop(theirs, c.their_rows, c.laid_out_apart);
    run_then_die(theirs, c.sql);
    fs::copy_file(theirs.string() + "-wal", ours.string() + "-wal");
    EXPECT_EQ(log_owner(ours, std::nullopt), c.owner);
    if (c.owner == LogOwner::unproven) EXPECT_FALSE(reads_whole_through_log(ours));
    EXPECT_TRUE(reads_whole_alone(ours)) << "the file itself is untouched by the looks";
    EXPECT_EQ(bytes_of(ours.string() + "-wal"), bytes_of(theirs.string() + "-wal"));
    fs::remove(ours.string() + "-wal");
    fs::remove(ours.string() + "-shm");
    EXPECT_EQ(rows_in(ours), 40);
  }
}

}  // namespace log_owner_test
}  // namespace velk::core::db
