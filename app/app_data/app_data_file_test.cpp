// Application-data files are replaced through a sibling and read back whole.
#include "app/app_data/app_data_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/db/temp_folder_testing.hpp"

namespace velk::app {
namespace app_data_file_test {

class AppDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own, made afresh: two runs of the tests at once never share one.
    dir_ = folder_.path();
  }
  core::testing::TestFolder folder_;
  std::filesystem::path dir_;
};

TEST_F(AppDataFile, MakesTheFolderAndReplacesTheFile) {
  auto file = dir_ / "data" / "recent.json";
  EXPECT_FALSE(read_app_data_file(file).has_value());
  ASSERT_TRUE(replace_app_data_file(file, "json.tmp", "[]").has_value());
  EXPECT_EQ(read_app_data_file(file), "[]");
  ASSERT_TRUE(replace_app_data_file(file, "json.tmp", "[\n  1\n]").has_value());
  EXPECT_EQ(read_app_data_file(file), "[\n  1\n]");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "recent.json.tmp"));
  EXPECT_EQ(sibling_file(dir_ / "link-kinds.json", "json.part").filename(), "link-kinds.json.part");
}

TEST_F(AppDataFile, AFolderInTheWayIsReported) {
  std::filesystem::create_directories(dir_);
  std::ofstream(dir_ / "blocker") << "x";
  auto file = dir_ / "blocker" / "link-kinds.json";
  auto result = replace_app_data_file(file, "json.part", "{}");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().rfind((dir_ / "blocker").string() + " could not be made: ", 0), 0U) << result.error();
}

TEST_F(AppDataFile, ASiblingLeftBehindIsReplacedNotWrittenThrough) {
  std::filesystem::create_directories(dir_);
  const auto victim = dir_ / "victim.txt";
  std::ofstream(victim) << "keep";
  const auto file = dir_ / "Sales.html";
  std::filesystem::create_symlink(victim, sibling_file(file, "html.part"));
  ASSERT_TRUE(write_beside_and_move(file, "html.part", "<p>page</p>").has_value());
  EXPECT_EQ(read_app_data_file(victim), "keep");
  EXPECT_EQ(read_app_data_file(file), "<p>page</p>");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sibling_file(file, "html.part"))));
}

}  // namespace app_data_file_test
}  // namespace velk::app
