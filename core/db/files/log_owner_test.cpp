// The mark kept in the lock file, and the log judged by it, on hostile bytes.
#include "core/db/files/log_owner.hpp"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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

  EXPECT_EQ(log_owner(db, std::nullopt), LogOwner::this_file) << "no mark: as SQLite would";
  EXPECT_EQ(log_owner(db, own), LogOwner::this_file);
  EXPECT_EQ(log_owner(db, other_round), LogOwner::this_file) << "another round: nothing shown";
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

  write_bytes(wal, log);
  fs::remove(db);
  EXPECT_EQ(log_owner(db, std::nullopt), LogOwner::another) << "a log beside no database is no file's";
  fs::remove(wal);
  EXPECT_EQ(log_owner(db, own), LogOwner::none);
}

}  // namespace log_owner_test
}  // namespace velk::core::db
