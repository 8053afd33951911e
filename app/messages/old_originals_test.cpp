// Which leftover originals folders a start removes.
#include "app/messages/old_originals.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>

#include "core/db/temp_folder_testing.hpp"

namespace velk::app {
namespace old_originals_test {

TEST(OldOriginals, OnlyFoldersOfTheRightNameUnchangedForAnHourGo) {
  namespace fs = std::filesystem;
  core::testing::TestFolder temp;
  const auto two_hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  const auto folder = [&](const std::string& name, bool old) {
    fs::create_directory(temp / name);
    std::ofstream(temp / name / "Offer.eml") << "From: a@example.com\r\n";
    if (old) fs::last_write_time(temp / name, two_hours_ago);
  };
  folder("Velkora originals Ab12Cd", true);
  folder("Velkora originals Ef34Gh", false);  // a running copy's
  folder("Velkora originalsXy", true);        // no blank after the prefix
  folder("Kept", true);
  std::ofstream(temp / "Velkora originals file") << "x";
  fs::last_write_time(temp / "Velkora originals file", two_hours_ago);
  fs::create_directory_symlink(temp / "Kept", temp / "Velkora originals link");

  clear_old_originals(temp.path());

  EXPECT_FALSE(fs::exists(temp / "Velkora originals Ab12Cd"));
  for (const char* kept : {"Velkora originals Ef34Gh", "Velkora originalsXy", "Kept", "Velkora originals file"})
    EXPECT_TRUE(fs::exists(temp / kept)) << kept;
  EXPECT_TRUE(fs::is_symlink(temp / "Velkora originals link"));
  EXPECT_TRUE(fs::exists(temp / "Kept" / "Offer.eml")) << "a link's target is never followed";

  clear_old_originals(temp / "missing");  // an unreadable folder is no fault
}

// Another user's folder of that name in a shared temporary folder is theirs. Only a run as root can
// make one, so elsewhere the case is skipped.
TEST(OldOriginals, AnotherUsersFolderIsLeftAlone) {
  namespace fs = std::filesystem;
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  core::testing::TestFolder temp;
  const fs::path theirs = temp / "Velkora originals Zz99Yy";
  fs::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  fs::last_write_time(theirs, fs::file_time_type::clock::now() - std::chrono::hours(2));
  clear_old_originals(temp.path());
  EXPECT_TRUE(fs::exists(theirs));
}

}  // namespace old_originals_test
}  // namespace velk::app
