// Choosing and opening the first window's database at start.
#include "app/desk/start_plan.hpp"

#include <gtest/gtest.h>

#include "app/desk/desk_testing.hpp"

namespace velk::app {
namespace start_plan_test {

using testing::said_key;

TEST(StartPlan, NamesTheDatabaseFromArgumentsThenTheEnvironment) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> start_database;
    std::optional<std::string> named;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{"-x", "--flag"}, std::nullopt, std::nullopt},
      {{"velk://record/x/T/1"}, std::nullopt, std::nullopt},
      {{"-x", "/a.vlk", "/b.vlk"}, std::nullopt, "/a.vlk"},
      {{"/a.vlk"}, "/env.vlk", "/a.vlk"},  // a path argument wins
      {{}, "   ", std::nullopt},           // spaces only are ignored
      {{"-x"}, " /env.vlk", " /env.vlk"},  // taken untrimmed
      {{""}, std::nullopt, ""},            // an empty argument is no flag
  };
  for (const Case& c : cases) EXPECT_EQ(database_named_at_start(c.arguments, c.start_database), c.named);
}

class FirstStart : public ::testing::Test, protected testing::DeskLayer {
 protected:
  std::filesystem::path data = folder.path();
  std::shared_ptr<Desk> desk = [this] {
    windows.record_data_folder(data);
    auto d = windows.desk_for_window("main");
    d->record_data_folder(data);
    return d;
  }();

  std::optional<OpenReport> start(const std::vector<std::string>& arguments = {},
                                  std::optional<std::string> start_database = std::nullopt) {
    auto plan = start_first_window(arguments, start_database, data, services->recent.load(data / "recent.json"));
    return open_last_database(*desk, plan);
  }
};

TEST_F(FirstStart, MakesTheDefaultDatabaseOnceAndReportsItWhenGone) {
  auto plan = start_first_window({}, std::nullopt, data, {});
  ASSERT_EQ(plan.tries.size(), 1u);
  EXPECT_EQ(plan.tries[0].path, data / "My Database.vlk");
  EXPECT_EQ(plan.tries[0].create_as, "My Database");

  auto first = start();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->created);
  EXPECT_EQ(first->display_name, "My Database");
  EXPECT_EQ(desk->start_notice(), std::nullopt);

  // Next start: the list names that file, so the default is not tried a second time.
  windows.remove_window("main");
  desk = windows.desk_for_window("main");
  std::filesystem::remove(data / "My Database.vlk");
  EXPECT_FALSE(start());
  EXPECT_FALSE(std::filesystem::exists(data / "My Database.vlk"));
  const std::string text = "the database used last was not found at " + (data / "My Database.vlk").string();
  EXPECT_EQ(errors->back(), "Velkora: " + text);
  EXPECT_EQ(journal->back(), text);
  auto notice = desk->start_notice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->not_found, (DatabaseNotFound{data / "My Database.vlk", "My Database"}));
  EXPECT_FALSE(notice->refused);
}

TEST_F(FirstStart, AFolderArgumentOpensItsDefaultDatabaseAndAMissingFileIsNotMade) {
  std::filesystem::create_directory(data / "Office");
  auto opened = start({"--verbose", (data / "Office").string()});
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->database, data / "Office" / "My Database.vlk");
  EXPECT_TRUE(opened->created);

  const std::string missing = (data / "Missing.vlk").string();
  EXPECT_FALSE(start({missing}));
  EXPECT_FALSE(std::filesystem::exists(missing));
  auto notice = desk->start_notice();
  ASSERT_TRUE(notice && notice->refused);
  EXPECT_EQ(notice->refused->path, missing);
  const auto& invalid = std::get<core::value::command_error::Invalid>(notice->refused->error.kind);
  EXPECT_EQ(invalid.said, (core::value::Said{"file.noDatabaseAt", {{"path", missing}}}));
  EXPECT_EQ(desk->start_notice(), notice);  // reading does not clear it
}

TEST_F(FirstStart, ARecentDatabaseHeldElsewhereIsPassedOverWithItsRefusal) {
  const auto a = data / "A.vlk";
  const auto b = data / "B.vlk";
  ASSERT_TRUE(desk->create(b, "B"));
  ASSERT_TRUE(desk->create(a, "A"));  // A is now first in the list
  windows.remove_window("main");
  desk = windows.desk_for_window("main");
  testing::ClaimInAnotherProcess holder(a);
  ASSERT_TRUE(holder.claimed());
  auto opened = start();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->database, b);
  auto notice = desk->start_notice();
  ASSERT_TRUE(notice && notice->refused);
  EXPECT_EQ(notice->refused->path, a);
  const auto& invalid = std::get<core::value::command_error::Invalid>(notice->refused->error.kind);
  EXPECT_EQ(invalid.said->key, "file.alreadyOpen");
}

TEST_F(FirstStart, AnAppLinkHandsOverTheRecentDatabaseItNames) {
  const auto a = data / "A.vlk";
  const auto b = data / "B.vlk";
  auto made_a = desk->create(a, "A");
  ASSERT_TRUE(made_a && made_a->database_id);
  ASSERT_TRUE(desk->create(b, "B"));
  windows.remove_window("main");
  desk = windows.desk_for_window("main");
  const std::string link = "velk://record/" + *made_a->database_id + "/T/1";
  auto opened = start({"-x", "  " + link});
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->database, a);  // not B, the newest
  auto plan = start_first_window({link, (data / "B.vlk").string()}, std::nullopt, data,
                                 services->recent.load(data / "recent.json"));
  EXPECT_FALSE(plan.hand_over);  // a plain path among the arguments disables the hand-over
}

}  // namespace start_plan_test
}  // namespace velk::app
