// Writing the originals of filed messages into a private folder to open them.
#include "app/messages/original_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/db/temp_folder_testing.hpp"

namespace velk::app {
namespace original_files_test {

namespace fs = std::filesystem;

core::mail::ByteList bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

mode_t mode_of(const fs::path& path) {
  struct stat about{};
  EXPECT_EQ(::lstat(path.c_str(), &about), 0);
  return about.st_mode & 0777;
}

TEST(OriginalFiles, NamesAreMadeSafeAndTakeTheEndingOfTheirContent) {
  const core::mail::ByteList mail = bytes_of("From: a@example.com\r\n");
  const core::mail::ByteList compound{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x00};
  const core::mail::ByteList signature_only{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A};
  struct Case {
    std::string name;
    const core::mail::ByteList& bytes;
    std::string file;
  };
  const std::string long_stem(119, 'a');
  for (const Case& c :
       {Case{"Offer.eml", mail, "Offer.eml"}, Case{"Offer.msg", compound, "Offer.msg"},
        Case{"Offer.msg", mail, "Offer.eml"}, Case{"x", signature_only, "x.eml"},
        // A folder part stays in the name, its slashes made harmless.
        Case{"../../etc/passwd", mail, "_.._etc_passwd.eml"}, Case{"..\\secret.eml", mail, "_secret.eml"},
        Case{"C:\\Mail\\Re: hi?.EML", mail, "C__Mail_Re_ hi_.eml"}, Case{"Re: Invoice?.eml", mail, "Re_ Invoice_.eml"},
        Case{"...", mail, "message.eml"}, Case{"..", mail, "message.eml"}, Case{".hidden", mail, "hidden.eml"},
        Case{"  Offer .msg. ", mail, "Offer.eml"}, Case{"bell\u0085ring", mail, "bell_ring.eml"},
        Case{"line\nbreak", mail, "line_break.eml"}, Case{"", mail, "message.eml"},
        // Names the colleagues' system keeps for its devices, whatever follows a dot.
        Case{"con.msg", compound, "_con.msg"}, Case{"Nul.txt", mail, "_Nul.txt.eml"},
        Case{"COM1.eml", mail, "_COM1.eml"}, Case{"COM10.eml", mail, "COM10.eml"},
        Case{"lpt\u00B2", mail, "_lpt\u00B2.eml"}, Case{"CONSOLE", mail, "CONSOLE.eml"},
        // 120 bytes at most, cut on a character and trimmed again.
        Case{long_stem + "b.eml", mail, long_stem + "b.eml"}, Case{long_stem + "bc", mail, long_stem + "b.eml"},
        Case{long_stem + "\u00E9", mail, long_stem + ".eml"},
        Case{std::string(118, 'a') + " .x", mail, std::string(118, 'a') + ".eml"}}) {
    EXPECT_EQ(temp_original_name(c.name, c.bytes), c.file) << c.name;
  }
}

TEST(OriginalFiles, APrivateFolderAndNewFilesNeverOverwritten) {
  core::testing::TestFolder base;
  OriginalsFolder originals(base.path());
  auto first = originals.write("Offer.eml", bytes_of("one"));
  ASSERT_TRUE(first) << first.error();
  auto second = originals.write("Offer.eml", bytes_of("two"));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(first->parent_path(), second->parent_path());
  EXPECT_TRUE(first->parent_path().filename().string().starts_with("Velkora originals "));
  EXPECT_EQ(first->parent_path().filename().string().size(), std::string("Velkora originals ").size() + 6);
  EXPECT_EQ(first->filename(), "Offer.eml");
  EXPECT_EQ(second->filename(), "Offer (2).eml");
  EXPECT_EQ(content(*first), "one");
  EXPECT_EQ(content(*second), "two");
  EXPECT_EQ(mode_of(first->parent_path()), 0700u);
  EXPECT_EQ(mode_of(*first), 0600u);
}

TEST(OriginalFiles, ALinkInTheWayIsNotFollowedAndAGoneFolderIsMadeAgain) {
  core::testing::TestFolder base;
  core::testing::TestFolder elsewhere;
  OriginalsFolder originals(base.path());
  auto first = originals.write("a.eml", bytes_of("one"));
  ASSERT_TRUE(first);
  // A link planted under the next name is passed over, and what it points at is left alone.
  std::ofstream(elsewhere / "target") << "keep";
  fs::create_symlink(elsewhere / "target", first->parent_path() / "b.eml");
  auto beside = originals.write("b.eml", bytes_of("two"));
  ASSERT_TRUE(beside) << beside.error();
  EXPECT_EQ(beside->filename(), "b (2).eml");
  EXPECT_EQ(content(elsewhere / "target"), "keep");

  fs::remove_all(first->parent_path());
  auto again = originals.write("a.eml", bytes_of("three"));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->filename(), "a.eml");
  EXPECT_TRUE(fs::exists(again->parent_path()));
}

TEST(OriginalFiles, TheFolderGoesWhenGivenUpAndANewOneIsMadeAfter) {
  core::testing::TestFolder base;
  fs::path first_folder;
  {
    OriginalsFolder originals(base.path());
    auto first = originals.write("a.eml", bytes_of("one"));
    ASSERT_TRUE(first) << first.error();
    first_folder = first->parent_path();
    originals.remove_originals_folder();
    EXPECT_FALSE(fs::exists(first_folder));
    originals.remove_originals_folder();  // nothing held: nothing to do
    auto again = originals.write("a.eml", bytes_of("two"));
    ASSERT_TRUE(again) << again.error();
    first_folder = again->parent_path();
    // A folder that others may enter is no longer taken as ours: a new one is made and the old one goes.
    fs::permissions(first_folder, fs::perms::group_read, fs::perm_options::add);
    auto moved = originals.write("b.eml", bytes_of("three"));
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_NE(moved->parent_path(), first_folder);
    EXPECT_FALSE(fs::exists(first_folder));
    first_folder = moved->parent_path();
  }
  EXPECT_FALSE(fs::exists(first_folder)) << "the program's end takes the folder with it";
  EXPECT_TRUE(fs::is_empty(base.path()));
}

TEST(OriginalFiles, AHundredOfOneNameIsTheLimit) {
  core::testing::TestFolder base;
  OriginalsFolder originals(base.path());
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(originals.write("same.eml", bytes_of("x")));
  auto refused = originals.write("same.eml", bytes_of("x"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a hundred originals of that name are open already");
}

TEST(OriginalFiles, TheBaseFolderFollowsTheEnvironment) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = runtime != nullptr ? runtime : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(originals_base_folder(), fs::path("/run/user/4242"));
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);
  EXPECT_NE(originals_base_folder(), fs::path("relative"));
  if (runtime != nullptr)
    ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace original_files_test
}  // namespace velk::app
