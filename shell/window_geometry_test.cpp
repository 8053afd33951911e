// The geometry file and the page scripts of the window.
#include "shell/window_geometry.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "shell/page_scripts.hpp"

namespace velk::shell {
namespace window_geometry_test {

TEST(WindowGeometry, WritesAndReadsEveryKindOfState) {
  WindowStates states;
  states["main"] = {1280, 800, 10, -20, 5, 6, true, true, true, false};
  states["window-2"] = {720, 600, 0, 0, 0, 0, false, false, false, true};
  const std::string text = write_window_states(states);
  EXPECT_PRED2(
      [](const std::string& t, std::string_view head) { return t.starts_with(head); }, text,
      R"({"main":{"width":1280,"height":800,"x":10,"y":-20,"prev_x":5,"prev_y":6,"maximized":true,"visible":true,"decorated":true,"fullscreen":false},"window-2":{"width":720,"height":600,"x":0,"y")");
  EXPECT_EQ(read_window_states(text), states);
}

TEST(WindowGeometry, LeavesOutWhatCannotBeRead) {
  EXPECT_TRUE(read_window_states("").empty());
  EXPECT_TRUE(read_window_states("[1]").empty());
  const WindowStates some = read_window_states(
      R"({"main":{"width":-1,"height":800,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false},
          "ok":{"width":1,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false},
          "short":{"width":1}})");
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some.at("ok").y, 4);
}

TEST(WindowGeometry, SavesBesideTheOldFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("velk-geometry-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto file = dir / "data" / ".window-state.json";
  WindowStates states{{"main", {800, 700, 1, 2, 3, 4, false, true, true, false}}};
  ASSERT_TRUE(save_window_states(file, states).has_value());
  EXPECT_EQ(load_window_states(file), states);
  EXPECT_TRUE(load_window_states(dir / "missing.json").empty());
  std::filesystem::remove_all(dir);
}

TEST(PageScripts, CallTheHooksOnlyWhenThePageDefinedThem) {
  EXPECT_EQ(page_hook_script(PageHook::news, 17), "window.__velkNews && window.__velkNews(17)");
  EXPECT_EQ(page_hook_script(PageHook::arrivals, 0), "window.__velkArrivals && window.__velkArrivals()");
  EXPECT_EQ(page_hook_script(PageHook::closing, 0),
            "window.__velkClosing ? window.__velkClosing() : window.__velkShell.invoke('close_window', {})");
  EXPECT_NE(page_bridge_script().find("window.top !== window"), std::string_view::npos);
  EXPECT_NE(bridge_world_script().find("messageHandlers.velk"), std::string_view::npos);
}

}  // namespace window_geometry_test
}  // namespace velk::shell
