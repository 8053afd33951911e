// Reading start arguments and the arrivals queue of a window.
#include "shell/arrivals/arrivals.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/db/temp_folder_testing.hpp"
#include "core/value/errors/file_place.hpp"

namespace velk::shell {
namespace arrivals_test {

namespace fs = std::filesystem;

TEST(Arrivals, QueuesEachVelkLinkOnceAndAtMostTwenty) {
  ArrivalsQueue queue;
  EXPECT_TRUE(queue.add_link("  velk://record/abc/t/1 \xEF\xBB\xBF"));
  EXPECT_FALSE(queue.add_link("velk://record/abc/t/1"));  // already waiting
  EXPECT_FALSE(queue.add_link("https://example.com"));
  EXPECT_FALSE(queue.add_link("velk"));
  EXPECT_TRUE(queue.add_link("VELK:table/x"));
  for (int i = 0; i < 30; ++i) queue.add_link("velk://n/" + std::to_string(i));
  Arrivals taken = queue.take();
  ASSERT_EQ(taken.links.size(), 20u);
  EXPECT_EQ(taken.links[0], "velk://record/abc/t/1");
  EXPECT_EQ(taken.links[1], "VELK:table/x");
  // Taking twice answers the arrivals once, then nothing.
  EXPECT_TRUE(queue.take().empty());
}

TEST(Arrivals, QueuesFilesAndNewDatabasesOnce) {
  ArrivalsQueue queue;
  EXPECT_TRUE(queue.add_file("/a.vlk"));
  EXPECT_FALSE(queue.add_file("/a.vlk"));
  EXPECT_TRUE(queue.add_new_database({"/d/My Database.vlk", "My Database"}));
  EXPECT_FALSE(queue.add_new_database({"/d/My Database.vlk", "My Database"}));
  const Arrivals taken = queue.take();
  EXPECT_EQ(
      core::json::to_text(taken),
      R"({"links":[],"files":["/a.vlk"],"new_databases":[{"path":"/d/My Database.vlk","display_name":"My Database"}]})");
}

TEST(Arrivals, FindsLinksAmongStartArguments) {
  const std::vector<std::string> args{"--flag", " velk://record/a/t/1", "/x.vlk", "Velk:x", "velkora"};
  EXPECT_EQ(start_links(args), (std::vector<std::string>{"velk://record/a/t/1", "Velk:x"}));
  // U+0085 is not link white space.
  EXPECT_EQ(start_argument_link("\xC2\x85velk:x"), std::nullopt);
}

class SecondStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own, made afresh: two runs of the tests at once never share one.
    dir_ = folder_.path();
    fs::create_directories(dir_ / "empty");
    fs::create_directories(dir_ / "full");
    std::ofstream(dir_ / "full" / "My Database.vlk") << "x";
  }
  core::testing::TestFolder folder_;
  fs::path dir_;
};

TEST_F(SecondStart, SortsLinksFilesAndFolders) {
  const Arrivals a = second_start_arrivals(
      {"-x", "velk://record/a/t/1", "  ", "empty", (dir_ / "full").string(), "books.vlk", "/abs/other.vlk"}, dir_);
  EXPECT_EQ(a.links, (std::vector<std::string>{"velk://record/a/t/1"}));
  EXPECT_EQ(a.files, (std::vector<std::string>{core::value::display_path(dir_ / "full" / "My Database.vlk"),
                                               core::value::display_path(dir_ / "books.vlk"), "/abs/other.vlk"}));
  ASSERT_EQ(a.new_databases.size(), 1u);
  EXPECT_EQ(a.new_databases[0].path, core::value::display_path(dir_ / "empty" / "My Database.vlk"));
  EXPECT_EQ(a.new_databases[0].display_name, "My Database");
  EXPECT_TRUE(second_start_arrivals({}, dir_).empty());
}

TEST(PathText, ReplacesBytesThatAreNotUtf8) {
  EXPECT_EQ(core::value::display_path("/home/caf\xC3\xA9"), "/home/caf\xC3\xA9");
  EXPECT_EQ(core::value::display_path("/a\xE9"
                                      "b"),
            "/a\xEF\xBF\xBD"
            "b");
}

}  // namespace arrivals_test
}  // namespace velk::shell
