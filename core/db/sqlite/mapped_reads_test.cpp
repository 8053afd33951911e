// Database files read through a mapping: a file cut short under its mapping is read as zeros,
// and the process lives on; a fault of any other mapping still ends it; a mapping dropped lets go
// of the file until the next reading maps it again.
#include "core/db/sqlite/mapped_reads.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/db/sqlite/mappings_testing.hpp"

namespace velk::core::db {
namespace mapped_reads_test {

namespace fs = std::filesystem;
using testing::process_maps;
using testing::TestFolder;

constexpr int rows = 400;
constexpr std::int64_t row_bytes = 1000;

// A file of `count` rows of 1000 bytes, all of it in the main file (no log left).
void make_file(const fs::path& path, int count = rows) {
  auto db = Connection::open(path.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  ASSERT_TRUE(
      db->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x BLOB); INSERT INTO t "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(count) + ") SELECT randomblob(" + std::to_string(row_bytes) +
               ") FROM n; PRAGMA wal_checkpoint(TRUNCATE)"));
}

Connection open_mapped(const fs::path& path) {
  auto db = Connection::open(path.native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  EXPECT_TRUE(db);
  EXPECT_TRUE(map_for_reading(*db));
  return std::move(*db);
}

TEST(MappedReads, AFileCutUnderItsMappingIsReadAsZerosAndTheProcessLives) {
  ASSERT_TRUE(guard_mapped_reads());
  for (const std::uintmax_t cut_to : {std::uintmax_t{65536}, std::uintmax_t{0}}) {
    SCOPED_TRACE(cut_to);
    TestFolder folder;
    const fs::path path = folder / "cut.db";
    make_file(path);
    const Connection db = open_mapped(path);
    ASSERT_TRUE(db.exec("BEGIN"));
    auto whole = db.first_int64("SELECT sum(length(x)) FROM t");
    ASSERT_TRUE(whole && *whole);
    EXPECT_EQ(**whole, rows * row_bytes);
    EXPECT_TRUE(process_maps(path));
    const std::uint64_t lost = mapped_pages_lost();
    fs::resize_file(path, cut_to);
    // The same snapshot reads its pages again through the mapping it made of the whole file.
    auto after = db.first_int64("SELECT sum(length(x)) FROM t");
    EXPECT_GT(mapped_pages_lost(), lost);
    if (after && *after) EXPECT_LT(**after, rows * row_bytes);
    (void)db.exec("ROLLBACK");
  }
}

TEST(MappedReads, DroppingTheMappingLetsGoOfTheFileUntilTheNextReading) {
  ASSERT_TRUE(guard_mapped_reads());
  TestFolder folder;
  const fs::path path = folder / "kept.db";
  make_file(path);
  const Connection db = open_mapped(path);
  ASSERT_EQ(db.first_int64("SELECT count(*) FROM t")->value_or(0), rows);
  EXPECT_TRUE(process_maps(path));
  ASSERT_TRUE(drop_mapping(db));
  EXPECT_FALSE(process_maps(path));
  EXPECT_EQ(db.first_int64("PRAGMA mmap_size")->value_or(0), mapped_read_bytes);
  ASSERT_EQ(db.first_int64("SELECT count(*) FROM t")->value_or(0), rows);
  EXPECT_TRUE(process_maps(path));
}

// SQLite lets go of its mapping at the first reading after another connection's commit and maps
// the file again; the mapping handed back is the file itself, so each reading sees the commits
// before it, in the log or checkpointed into the file and past its old end.
TEST(MappedReads, AMappingHandedBackAfterACommitShowsTheFileAsItIsNow) {
  ASSERT_TRUE(guard_mapped_reads());
  TestFolder folder;
  const fs::path path = folder / "changing.db";
  make_file(path);
  const Connection reader = open_mapped(path);
  auto writer = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(writer);
  auto count = [&] { return reader.first_int64("SELECT count(*) FROM t")->value_or(-1); };
  ASSERT_EQ(count(), rows);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(writer->exec("INSERT INTO t SELECT randomblob(1000) FROM t LIMIT 100"));
    EXPECT_EQ(count(), rows + 100 * round);
    ASSERT_TRUE(writer->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    EXPECT_EQ(count(), rows + 100 * round);
  }
  ASSERT_TRUE(writer->exec("DELETE FROM t WHERE rowid % 2 = 0; PRAGMA wal_checkpoint(TRUNCATE)"));
  EXPECT_EQ(count(), (rows + 300) / 2);
}

// A connection's mapping goes with it, and a descriptor number that comes to name another file
// maps that file.
TEST(MappedReads, AClosedConnectionsMappingGoesWithIt) {
  ASSERT_TRUE(guard_mapped_reads());
  TestFolder folder;
  const fs::path first = folder / "first.db";
  const fs::path second = folder / "second.db";
  make_file(first);
  make_file(second, 7);
  {
    const Connection db = open_mapped(first);
    ASSERT_EQ(db.first_int64("SELECT count(*) FROM t")->value_or(0), rows);
    ASSERT_TRUE(db.exec("BEGIN; SELECT count(*) FROM t; COMMIT"));
    EXPECT_TRUE(process_maps(first));
  }
  EXPECT_FALSE(process_maps(first));
  const Connection other = open_mapped(second);
  EXPECT_EQ(other.first_int64("SELECT count(*) FROM t")->value_or(0), 7);
}

// The guard answers only for the regions SQLite mapped of a database file: a file this process
// maps of its own, cut under it, still ends the process as it would have without the guard.
TEST(MappedReadsDeathTest, AFaultOfAnyOtherMappingStillEndsTheProcess) {
  ASSERT_TRUE(guard_mapped_reads());
  TestFolder folder;
  const fs::path path = folder / "other.bin";
  std::ofstream(path) << std::string(3 * 4096, 'x');
  EXPECT_DEATH(
      {
        const int fd = ::open(path.c_str(), O_RDWR);
        void* at = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0);
        if (fd < 0 || at == MAP_FAILED) ::_exit(0);
        if (::ftruncate(fd, 0) != 0) ::_exit(0);
        const volatile char* bytes = static_cast<const char*>(at);
        (void)bytes[2 * 4096];
        ::_exit(0);
      },
      "");
}

}  // namespace mapped_reads_test
}  // namespace velk::core::db
