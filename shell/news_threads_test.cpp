// The news threads of windows and the decision they make on each reading.
#include "core/db/formats/program_version.hpp"
#include "shell/news_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "shell/app_context.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/recording_window_host_testing.hpp"
#include "shell/shell.hpp"

namespace velk::shell {
namespace news_threads_test {

TEST(NewsWatch, NudgesOnlyWhenTheNumberMoved) {
  NewsWatch watch;
  EXPECT_EQ(watch.observe(std::nullopt), std::nullopt);
  EXPECT_EQ(watch.observe(5), std::nullopt);  // the baseline after opening
  EXPECT_EQ(watch.observe(5), std::nullopt);
  EXPECT_EQ(watch.observe(7), 7u);  // two changes between readings: one nudge
  EXPECT_EQ(watch.observe(3), 3u);  // down moves too
  EXPECT_EQ(watch.observe(std::nullopt), std::nullopt);
  EXPECT_EQ(watch.observe(9), std::nullopt);  // a new database sets a new baseline
}

TEST(NewsWatch, TellsThePageOnceWhenTheHostWentAway) {
  NewsWatch watch;
  EXPECT_EQ(watch.observe(5), std::nullopt);
  constexpr std::uint64_t past_all = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(watch.observe(5, true), past_all);  // past every notice, so the page asks at once
  EXPECT_EQ(watch.observe(5, true), std::nullopt);
  EXPECT_EQ(watch.observe(std::nullopt), std::nullopt);  // disconnected
  EXPECT_EQ(watch.observe(2), std::nullopt);             // its own database: a new baseline
  EXPECT_EQ(watch.observe(2, true), past_all);           // another host, gone as well: told again
  EXPECT_EQ(watch.observe(2, false), std::nullopt);      // connected again, same number
  EXPECT_EQ(watch.observe(4, false), 4u);
}

class CountingDesk : public DeskHandle {
 public:
  EngineAnswer run_command(const core::protocol::Command&) override {
    return std::unexpected(core::value::CommandError::invalid("no database is open"));
  }
  std::optional<std::uint64_t> latest_notice_number() override {
    ++readings;
    return number.load();
  }
  std::atomic<std::uint64_t> number{1};
  std::atomic<int> readings{0};
};

TEST(NewsThreads, PushesTheNumberToThePageAndStops) {
  AppWindowLayer layer{std::string(velk::core::db::program_version)};
  RecordingWindowHost host;
  layer.desk_for_window("main");
  NewsThreads news(layer, host);
  auto desk = std::make_shared<CountingDesk>();
  news.attach("main", desk);
  EXPECT_TRUE(news.running("main"));
  while (desk->readings < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  desk->number = 4;
  for (int i = 0; i < 500 && host.hook_calls().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(host.hook_calls().empty());
  EXPECT_EQ(host.hook_calls().front(), (RecordingWindowHost::HookCall{"main", PageHook::news, 4}));
  news.stop("main");
  EXPECT_FALSE(news.running("main"));
  const int after = desk->readings;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(desk->readings, after);
}

TEST(NewsThreads, KeepsOneThreadPerWindowAndNoneForUnknownWindows) {
  AppWindowLayer layer{std::string(velk::core::db::program_version)};
  RecordingWindowHost host;
  layer.desk_for_window("main");
  NewsThreads news(layer, host);
  auto first = std::make_shared<CountingDesk>();
  auto second = std::make_shared<CountingDesk>();
  news.attach("main", first);
  news.attach("main", second);  // the first ends
  const int first_readings = first->readings;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(first->readings, first_readings);
  news.attach("window-4", std::make_shared<CountingDesk>());
  EXPECT_FALSE(news.running("window-4"));
}

TEST(Setup, DeliversStartLinksAndWatchesTheMainWindow) {
  AppWindowLayer layer{std::string(velk::core::db::program_version)};
  RecordingWindowHost host;
  const AppContext context = generate_context();
  Shell shell(context, layer, host, [](std::string_view) {});
  shell.setup({"-x", "velk://record/0123456789abcdef0123456789abcdef/t/1", "/tmp/a.vlk"}, "/tmp/velk-data",
              std::nullopt);
  EXPECT_TRUE(shell.news().running("main"));
  EXPECT_EQ(shell.link_kinds_file(), std::filesystem::path("/tmp/velk-data/link-kinds.json"));
  EXPECT_EQ(shell.web_pages_file(), std::filesystem::path("/tmp/velk-data/web-pages.json"));
  // The link waits for the page; no window is brought forward at start.
  EXPECT_TRUE(host.brought_forward.empty());
  EXPECT_EQ(layer.take_arrivals("main").links,
            std::vector<std::string>{"velk://record/0123456789abcdef0123456789abcdef/t/1"});
  shell.window_destroyed("main");
  EXPECT_FALSE(shell.news().running("main"));
  EXPECT_EQ(layer.find_desk("main"), nullptr);
}

TEST(Setup, NamesTheApplicationDataFolder) {
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved_data ? saved_data : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(application_data_folder("com.velkora.Velkora"), std::filesystem::path("/data/home/com.velkora.Velkora"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(application_data_folder("id").filename(), "id");
  if (saved_data)
    ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace news_threads_test
}  // namespace velk::shell

namespace velk::shell {
namespace news_threads_test {

TEST(Setup, OpensFurtherWindowsWithTheirNewsThreads) {
  AppWindowLayer layer{std::string(velk::core::db::program_version)};
  RecordingWindowHost host;
  const AppContext context = generate_context();
  Shell shell(context, layer, host, [](std::string_view) {});
  ASSERT_TRUE(shell.open_window("window-2", "Velkora").has_value());
  EXPECT_NE(layer.find_desk("window-2"), nullptr);
  EXPECT_TRUE(shell.news().running("window-2"));
  shell.window_destroyed("window-2");
  EXPECT_FALSE(shell.news().running("window-2"));
}

}  // namespace news_threads_test
}  // namespace velk::shell
