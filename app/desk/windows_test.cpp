// The window registry: one window per database file, in this process and across processes;
// window labels; links routed to the window of their database; the recent list across runs.
#include "app/desk/windows.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/desk/desk_testing.hpp"
#include "app/links/record_links.hpp"

namespace velk::app {
namespace windows_test {

using testing::said_key;

class WindowsTest : public ::testing::Test, protected testing::DeskLayer {
 protected:
  std::filesystem::path shop = folder / "Shop.vlk";
  void SetUp() override {
    windows.desk_for_window("main");
    ASSERT_TRUE(windows.desk_create_database("main", shop, "Shop"));
  }
};

TEST_F(WindowsTest, ASecondWindowOfThisProgramIsRefusedTheFile) {
  windows.desk_for_window("window-2");
  for (const auto& spelling : {shop, folder / "." / "Shop.vlk"}) {
    auto refused = windows.desk_open_database("window-2", {spelling, std::nullopt});
    ASSERT_FALSE(refused);
    const auto* other = std::get_if<window_error::OpenInAnotherWindow>(&refused.error());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->label, "main");
    const core::value::CommandError reply = open_error_reply(refused.error());
    EXPECT_EQ(core::value::command_error_text(reply), "invalid request: that database is open in another window");
    const auto& invalid = std::get<core::value::command_error::Invalid>(reply.kind);
    EXPECT_EQ(invalid.said, (core::value::Said{"file.openInAnotherWindow", {}}));
  }
  // The calling window itself is passed over: it reopens its own file.
  EXPECT_TRUE(windows.desk_open_database("main", {shop, std::nullopt}));
  // A window with no desk has nothing open.
  auto closed = windows.desk_open_database("window-9", {shop, std::nullopt});
  ASSERT_FALSE(closed);
  EXPECT_EQ(said_key(closed.error()), "file.nothingOpen");
}

TEST(WindowsOpeningAtOnce, TheSecondWindowFindsTheFirstOneOpening) {
  testing::DeskLayer layer;
  const std::filesystem::path file = layer.folder / "Race.vlk";
  std::promise<void> in_open, go_on;
  auto proceed = go_on.get_future().share();
  const EngineFactory real = layer.services->make_engine;
  // The first open waits inside the engine's making until the second window has asked.
  layer.services->make_engine = [&, real, proceed](core::db::Database db) {
    in_open.set_value();
    proceed.wait();
    return real(std::move(db));
  };
  layer.windows.desk_for_window("main");
  layer.windows.desk_for_window("window-2");
  auto first = std::async(std::launch::async, [&] { return layer.windows.desk_create_database("main", file, "Race"); });
  in_open.get_future().wait();
  auto second = layer.windows.desk_open_database("window-2", {file, std::nullopt});
  go_on.set_value();
  ASSERT_FALSE(second);
  EXPECT_EQ(std::get<window_error::OpenInAnotherWindow>(second.error()).label, "main");
  EXPECT_TRUE(first.get());
}

TEST_F(WindowsTest, TheLockKeepsASecondDeskOutEvenWithoutTheRegistry) {
  // Two registries in one process share nothing but the lock file.
  testing::DeskLayer other_run;
  auto desk = other_run.windows.desk_for_window("main");
  auto refused = desk->open({shop, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused.error()), "file.alreadyOpen");
}

TEST(WindowsAcrossProcesses, AFileHeldByAnotherRunningCopyIsRefused) {
  testing::DeskLayer layer;
  const std::filesystem::path shop = layer.folder / "Shop.vlk";
  {
    auto desk = layer.windows.desk_for_window("main");
    ASSERT_TRUE(desk->create(shop, "Shop"));
    layer.windows.remove_window("main");
  }
  auto desk = layer.windows.desk_for_window("main");
  {
    testing::ClaimInAnotherProcess holder(shop);
    ASSERT_TRUE(holder.claimed());
    auto refused = desk->open({shop, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_EQ(window_error_text(refused.error()),
              shop.string() +
                  " is already open in Velkora on this computer — in another window, or under someone else's sign-in "
                  "if others use this computer too. Only one window can open a database file: to work in it together, "
                  "have that window press Start sharing on the Sharing screen, then connect to it from here");
    EXPECT_EQ(said_key(refused.error()), "file.alreadyOpen");
    EXPECT_EQ(layer.journal->back(), "could not open " + shop.string() + ": " + window_error_text(refused.error()));
  }
  {
    // A holder whose database has a ".host" folder leaves its presence note: it is named.
    std::filesystem::create_directory(host_folder_for(shop));
    testing::ClaimInAnotherProcess holder(shop);
    ASSERT_TRUE(holder.claimed());
    auto refused = desk->open({shop, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_EQ(said_key(refused.error()), "here.openNotShared");
    EXPECT_EQ(window_error_text(refused.error()),
              "bob has " + shop.string() +
                  " open on this computer, and it is not shared. Ask bob to press Start sharing on the Sharing "
                  "screen, or to close the database. Then open it again here.");
  }
  EXPECT_TRUE(desk->open({shop, std::nullopt}));  // once let go, it opens
}

TEST_F(WindowsTest, NewWindowsTakeTheFirstFreeLabel) {
  auto own = windows.open_in_new_desk("main", {shop, std::nullopt});
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->has_value());  // already open in the calling window: no window is made
  auto second = windows.open_in_new_desk("main", {folder / "Second.vlk", std::nullopt});
  ASSERT_FALSE(second);  // a missing file is not created in a new window
  EXPECT_EQ(said_key(second.error()), "file.noDatabaseAt");
  EXPECT_EQ(windows.labels(), std::vector<std::string>{"main"});

  ASSERT_TRUE(windows.desk_for_window("main")->create(folder / "B.vlk", "B"));  // main now holds B
  auto opened = windows.open_in_new_desk("main", {shop, std::nullopt});
  ASSERT_TRUE(opened && *opened);
  EXPECT_EQ((*opened)->label, "window-2");
  EXPECT_EQ((*opened)->report.display_name, "Shop");
  auto from_other = windows.open_in_new_desk("main", {shop, std::nullopt});
  ASSERT_FALSE(from_other);
  EXPECT_EQ(std::get<window_error::OpenInAnotherWindow>(from_other.error()).label, "window-2");

  // A label let go is the first free one again, "main" first of all.
  windows.desk_for_window("window-3");
  windows.remove_window("window-2");
  auto again = windows.open_in_new_desk("main", {shop, std::nullopt});
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->label, "window-2");
  windows.remove_window("main");
  auto first = windows.open_in_new_desk("window-3", {folder / "B.vlk", std::nullopt});
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->label, "main");
}

TEST_F(WindowsTest, RoutesALinkToTheWindowOfItsDatabase) {
  const auto id = windows.desk_for_window("main")->database_id();
  ASSERT_TRUE(id);
  windows.desk_for_window("window-2");
  const std::string link = "velk://record/" + *id + "/Customers/4";
  EXPECT_EQ(windows.window_for_link(link, std::nullopt), "main");
  EXPECT_EQ(windows.window_for_link(link, "main"), std::nullopt);
  std::string upper = *id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(windows.window_for_link("velk://record/" + upper + "/Customers/4", std::nullopt), "main");
  EXPECT_EQ(windows.window_for_link("velk://record/0123456789abcdef0123456789abcdef/T/1", std::nullopt), std::nullopt);
  EXPECT_EQ(windows.first_window(), "main");
}

TEST(RecentAcrossRuns, TwoLayersOverOneDataFolderShareTheList) {
  core::testing::TestFolder data;
  const std::filesystem::path a = data / "A.vlk";
  const std::filesystem::path b = data / "B.vlk";
  {
    testing::DeskLayer first_run;
    first_run.windows.record_data_folder(data.path());
    auto desk = first_run.windows.desk_for_window("main");
    ASSERT_TRUE(desk->create(a, "A"));
    ASSERT_TRUE(desk->create(b, "B"));
  }
  testing::DeskLayer second_run;
  second_run.windows.record_data_folder(data.path());
  auto desk = second_run.windows.desk_for_window("main");
  auto listed = desk->recent_databases();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].path, b);  // newest first
  EXPECT_EQ(listed[0].display_name, "B");
  EXPECT_TRUE(listed[0].exists);
  EXPECT_TRUE(listed[0].database_id);

  std::filesystem::remove(b);
  EXPECT_FALSE(desk->recent_databases()[0].exists);
  EXPECT_TRUE(desk->forget_recent(b.string()));
  EXPECT_TRUE(desk->forget_recent((data / "never.vlk").string()));  // not listed: nothing written
  listed = desk->recent_databases_for_links();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, a);
  // Reopening moves it to the front without a duplicate.
  ASSERT_TRUE(desk->open({data / "." / "A.vlk", std::nullopt}));
  EXPECT_EQ(desk->recent_databases().size(), 1u);
}

}  // namespace windows_test
}  // namespace velk::app
