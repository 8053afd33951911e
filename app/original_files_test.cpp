// Writing the originals of filed messages into a private folder to open them.
#include "app/original_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/db/test_folder.hpp"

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
  struct stat about {};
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
  for (const Case& c : {Case{"Offer.eml", mail, "Offer.eml"}, Case{"Offer.msg", compound, "Offer.msg"},
                        Case{"Offer.msg", mail, "Offer.eml"}, Case{"x", signature_only, "x.eml"},
                        Case{"../../etc/passwd", mail, "passwd.eml"}, Case{"C:\\Mail\\Re: hi?.EML", mail, "Re_ hi_.eml"},
                        Case{"..", mail, "message.eml"}, Case{".hidden", mail, "hidden.eml"},
                        Case{"line\nbreak", mail, "line_break.eml"}, Case{"", mail, "message.eml"}}) {
    EXPECT_EQ(original_file_name(c.name, c.bytes), c.file) << c.name;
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
  if (runtime != nullptr) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace original_files_test
}  // namespace velk::app
