// A finished file takes its name whole, only once its contents are on the disk, and a finished
// copy is marked read-only for its folder.
#include "core/db/files/file_ops.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/db/temp_folder_testing.hpp"

namespace velk::core::db {
namespace file_ops_test {

namespace fs = std::filesystem;
using testing::TestFolder;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PutInPlace, AFinishedFileTakesItsNameWholeAndOnlyWhereItMay) {
  struct Case {
    const char* what;
    bool old_there;
    TakingName taking;
    bool placed;
  };
  const Case cases[] = {
      {"a new name", false, TakingName::replacing, true},
      {"over the old file", true, TakingName::replacing, true},
      {"a free name where only a free one is taken", false, TakingName::only_where_free, true},
      {"a taken name where only a free one is taken", true, TakingName::only_where_free, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path work = folder / ".notes.txt.part";
    const fs::path target = folder / "notes.txt";
    std::ofstream(work) << "the new text";
    if (c.old_there) std::ofstream(target) << "the old text";
    EXPECT_EQ(put_in_place(work, target, c.taking).has_value(), c.placed);
    EXPECT_EQ(contents(target), c.placed ? "the new text" : "the old text");
    EXPECT_EQ(fs::exists(work), !c.placed);
  }
}

// A file that cannot be opened to be flushed (here a socket, which a rename would move as any other
// file) keeps the old file under the name, whichever way the name is taken.
TEST(PutInPlace, AFileThatCannotBeFlushedNeverTakesTheName) {
  for (const TakingName taking : {TakingName::replacing, TakingName::only_where_free}) {
    TestFolder folder;
    const fs::path work = folder / "s";
    const fs::path target = folder / "notes.txt";
    std::ofstream(target) << "the old text";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(work.native().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, work.c_str(), work.native().size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    auto placed = put_in_place(work, target, taking);
    ::close(listening);
    EXPECT_FALSE(placed);
    EXPECT_EQ(contents(target), "the old text");
    EXPECT_TRUE(fs::exists(work));
  }
  TestFolder folder;
  EXPECT_FALSE(put_in_place(folder / "never-written", folder / "notes.txt"));
  EXPECT_FALSE(fs::exists(folder / "notes.txt"));
}

TEST(MakeReadOnly, AFinishedCopyIsReadableAsItsFolderIsAndWritableByNone) {
  struct Case {
    fs::perms folder;
    mode_t expected;
  };
  const Case cases[] = {
      {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
           fs::perms::others_exec,
       0444},
      {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, 0444},
      {fs::perms::owner_all, 0400},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    const fs::path inside = folder / "Shop Backups";
    fs::create_directory(inside);
    fs::permissions(inside, c.folder);
    const fs::path copy = inside / "Shop-20260101-120000Z.vlk";
    std::ofstream(copy) << "a copy";
    ASSERT_TRUE(make_read_only(copy));
    struct stat info{};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << static_cast<unsigned>(c.folder);
  }
}

}  // namespace file_ops_test
}  // namespace velk::core::db
