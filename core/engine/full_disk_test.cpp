// A lived-in database on a real disk that fills: a small tmpfs mounted in a child process of its own
// (skipped where the system lets no test mount one). Changes go in until the disk is full; then
// the person is told the disk is full, never that the file was cut; once space is freed the next
// change goes through in the same window, and every acknowledged record is in the file.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/db/files/open_database.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

namespace velk::core::engine {
namespace full_disk_test {

namespace t = velk::core::testing;
namespace fs = std::filesystem;

constexpr int cannot_mount = 77;

// Mounts a tmpfs of `bytes` at `at`, seen by this process alone.
bool mount_small_disk(const fs::path& at, std::uint64_t bytes) {
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes);
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// What the child found, one line for each thing that went wrong; empty when all held.
std::string fill_and_free(const fs::path& original, const fs::path& disk) {
  std::string wrong;
  const fs::path file = disk / "lived.vlk";
  fs::copy_file(original, file);
  // What is freed once the disk is full, as a person would delete something.
  const fs::path filler = disk / "filler";
  std::ofstream(filler, std::ios::binary) << std::string(2 << 20, 'x');
  auto db = db::open_database_file(
      file, [](const db::Database&, std::string_view) { return velk::Expected<void, CoreError>{}; });
  if (!db) return "the copy did not open: " + db.error().text() + "\n";
  auto engine = new_engine(std::move(*db), {}, {});
  auto batch = [&](int first) {
    std::vector<RowEdit> edits;
    for (int i = first; i < first + 200; ++i) {
      edits.push_back(row_edit::Insert{{{"name", Value::text("Person " + std::to_string(i) + std::string(200, '.'))}}});
    }
    return handle_request(*engine, t::full_caller, Command::make<kinds::commit_edit>({"t_people", std::move(edits)}));
  };
  auto people = [&] {
    return engine->database.connection.first_int64("SELECT count(*) FROM t_people").value().value_or(-1);
  };
  const std::int64_t first = people();
  int acknowledged = 0;
  std::string refusal;
  for (int round = 0; round < 2000 && refusal.empty(); ++round) {
    Answer done = batch(round * 200);
    if (done) {
      ++acknowledged;
    } else {
      refusal = command_error_text(done.error());
      if (t::said_key(done) == "file.cutWhileOpen" || t::said_key(done) == "file.goneWhileOpen")
        wrong += "a full disk was told as " + t::said_key(done) + "\n";
    }
  }
  if (refusal.empty()) return "the disk never filled\n";
  if (refusal.find("the disk that holds the database is full") == std::string::npos)
    wrong += "the refusal does not say the disk is full: " + refusal + "\n";
  if (refusal.find("restore") != std::string::npos)
    wrong += "a full disk tells the person to restore: " + refusal + "\n";
  if (people() != first + acknowledged * 200) wrong += "the window does not show every acknowledged record\n";
  // A second change on the full disk is refused the same way.
  if (Answer again = batch(900000); again) {
    ++acknowledged;
  } else if (command_error_text(again.error()).find("is full") == std::string::npos) {
    wrong += "the second refusal changed its words: " + command_error_text(again.error()) + "\n";
  }
  fs::remove(filler);
  if (Answer freed = batch(950000); !freed) {
    wrong += "the change after space was freed was refused: " + command_error_text(freed.error()) + "\n";
  } else {
    ++acknowledged;
  }
  engine.reset();
  auto reopened = db::Connection::open(file.native(), SQLITE_OPEN_READONLY);
  if (!reopened) return wrong + "the file did not open again\n";
  if (reopened->first_text("PRAGMA integrity_check").value().value_or("") != "ok") wrong += "the file is not whole\n";
  const std::int64_t kept = reopened->first_int64("SELECT count(*) FROM t_people").value().value_or(-1);
  if (kept != first + acknowledged * 200) {
    wrong += "kept " + std::to_string(kept) + " records of " + std::to_string(first + acknowledged * 200) + "\n";
  }
  return wrong;
}

struct FullDisk : LivedInFixture {};

TEST_F(FullDisk, AFullDiskIsToldInItsOwnWordsAndTheNextChangeAfterSpaceIsFreedGoesThrough) {
  const fs::path original = engine->database.path;
  engine.reset();  // closed, so the copy is whole and no connection crosses the fork
  const std::uint64_t size = fs::file_size(original);
  const fs::path disk = folder / "disk";
  fs::create_directory(disk);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    // Room for the file, the filler and about a megabyte of changes.
    if (!mount_small_disk(disk, size + (3 << 20))) ::_exit(cannot_mount);
    const std::string wrong = fill_and_free(original, disk);
    (void)::write(report[1], wrong.data(), wrong.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string wrong;
  char chunk[512];
  for (ssize_t got = 0; (got = ::read(report[0], chunk, sizeof chunk)) > 0;)
    wrong.append(chunk, static_cast<std::size_t>(got));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == cannot_mount) GTEST_SKIP() << "no small disk can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(wrong, "");
}

}  // namespace full_disk_test
}  // namespace velk::core::engine
