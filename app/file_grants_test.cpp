// Only the exact texts of dialog choices are granted, each for its own use.
#include "app/file_grants.hpp"

#include <gtest/gtest.h>

namespace velk::app {
namespace file_grants_test {

TEST(FileGrants, AWriteGrantIsNotAReadGrant) {
  FileGrants grants;
  grants.grant_write("/home/a/out.csv");
  EXPECT_TRUE(grants.may_write("/home/a/out.csv"));
  EXPECT_FALSE(grants.may_read_text_file("/home/a/out.csv"));
  EXPECT_FALSE(grants.may_import("/home/a/out.csv"));
}

TEST(FileGrants, OtherSpellingsOfAGrantedFileAreRefused) {
  FileGrants grants;
  grants.grant_read_text_file("/home/a/t.html");
  for (const char* other : {"/home/a/T.html", "/home//a/t.html", "a/t.html", "/home/a/./t.html", "/home/a/t.html "})
    EXPECT_FALSE(grants.may_read_text_file(other)) << other;
}

TEST(FileGrants, APickToWriteOrToReadIsUsedOnce) {
  FileGrants grants;
  grants.grant_write("/home/a/out.csv");
  grants.grant_read_text_file("/home/a/t.html");
  EXPECT_TRUE(grants.may_write("/home/a/out.csv"));
  EXPECT_FALSE(grants.may_write("/home/a/out.csv"));
  EXPECT_TRUE(grants.may_read_text_file("/home/a/t.html"));
  EXPECT_FALSE(grants.may_read_text_file("/home/a/t.html"));
  grants.grant_write("/home/a/out.csv");  // chosen again
  EXPECT_TRUE(grants.may_write("/home/a/out.csv"));
}

TEST(FileGrants, EachImportChoiceReplacesTheLast) {
  FileGrants grants;
  grants.grant_import("/d/a.csv");
  EXPECT_TRUE(grants.may_import("/d/a.csv"));
  grants.grant_import_files({"/e/b.csv", "/e/c.dbf"});
  EXPECT_FALSE(grants.may_import("/d/a.csv"));
  EXPECT_TRUE(grants.may_import("/e/c.dbf"));
  grants.grant_message_folder("/m");
  EXPECT_TRUE(grants.may_read_message_folder("/m"));
  EXPECT_FALSE(grants.may_read_message_folder("/m/"));
}

TEST(FileGrants, RefusalText) {
  EXPECT_EQ(ungranted_path_message("/x/y.csv"),
            "/x/y.csv was not chosen in a file dialog, so it is not written or read");
}

}  // namespace file_grants_test
}  // namespace velk::app
