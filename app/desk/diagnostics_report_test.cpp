// The diagnostics report: its lines for each kind of window, the time-zone lines and the platform.
#include "app/desk/diagnostics_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "core/db/temp_folder_testing.hpp"

namespace velk::app {
namespace diagnostics_report_test {

const ProgramClock utc_clock{std::nullopt, "/etc/localtime \u2192 /usr/share/zoneinfo/Etc/UTC",
                             core::db::DatabaseClock{"2026-12-15 10:00:00", "2026-12-15 10:00:00"}};

DiagnosticsInputs inputs(DeskView desk, std::vector<std::string> journal = {}) {
  return DiagnosticsInputs{"1.7.5",         "linux x86_64",     std::nullopt,
                           std::move(desk), std::move(journal), "2026-12-15 10:00:00 +00:00",
                           utc_clock};
}

TEST(Diagnostics, AWindowWithNothingOpen) {
  EXPECT_EQ(write_diagnostics(inputs(DeskView{"ann", {}, std::nullopt, std::nullopt})),
            "Velkora diagnostics \u2014 2026-12-15 10:00:00 +00:00\n"
            "\n"
            "What this file contains: the version, the operating system, the time zone, the open database's location, "
            "format and size (not its records), whether the database is shared, and the last few hundred things this "
            "program did or was refused, in any of its windows. A refusal is quoted as it was shown, so it may name a "
            "field and the value that was refused. Nothing else typed into any record is here.\n"
            "\n"
            "Version: 1.7.5\n"
            "Platform: linux x86_64\n"
            "Time zone, as the window sees it: not said\n"
            "Time zone, as the app sees it: UTC+00:00, TZ not set, /etc/localtime \u2192 /usr/share/zoneinfo/Etc/UTC, "
            "SQLite's local time 2026-12-15 10:00:00 against UTC 2026-12-15 10:00:00\n"
            "Signed in here as: ann\n"
            "Database: none open\n"
            "Sharing: off\n"
            "\n"
            "Journal (oldest first):\n");
}

TEST(Diagnostics, TheDatabaseBackupsSharingAndRestoreLines) {
  struct Case {
    DeskView desk;
    std::string_view lines;  // from "Database: " to the journal heading
  };
  const Case cases[] = {
      {DeskView{"ann", LocalDatabaseView{"/d/a.velk", 0, 19, 3, std::nullopt, std::nullopt}, std::nullopt,
                std::nullopt},
       "Database: /d/a.velk (0 bytes), format 19, 3 tables\nName: (none)\nBackups: not running\nSharing: off\n"},
      {DeskView{
           "ann",
           LocalDatabaseView{"/d/a.velk", 4096, 19, 1, "Shop", BackupsView{0, std::nullopt, 0, std::nullopt, false}},
           SharingView{std::nullopt, 0}, std::nullopt},
       "Database: /d/a.velk (4096 bytes), format 19, 1 tables\nName: Shop\nBackups: 0 kept, latest none, 0 failures\n"
       "Sharing: on, but this computer's address on the network could not be found, 0 desks connected\n"},
      {DeskView{
           "ann",
           LocalDatabaseView{"/d/a.velk", 1, 18, 0, "Shop", BackupsView{4, "20261215-0900", 2, "disk full", false}},
           SharingView{"192.168.1.5:7431", 2}, "/d/backups/20261214.velk"},
       "Database: /d/a.velk (1 bytes), format 18, 0 tables\nName: Shop\n"
       "Backups: 4 kept, latest 20261215-0900, 2 failures, last: disk full\n"
       "Sharing: on at 192.168.1.5:7431, 2 desks connected\nRestored at open from /d/backups/20261214.velk\n"},
      // No failure counted any longer, but the copy of the newest change was refused.
      {DeskView{
           "ann",
           LocalDatabaseView{"/d/a.velk", 1, 19, 1, "Shop", BackupsView{2, "20261215-0900", 0, std::nullopt, true}},
           std::nullopt, std::nullopt},
       "Database: /d/a.velk (1 bytes), format 19, 1 tables\nName: Shop\n"
       "Backups: 2 kept, latest 20261215-0900, 0 failures\nBackups: WARNING the newest changes are in no backup\n"
       "Sharing: off\n"},
      {DeskView{"ann", ConnectedView{"Shop", "front-desk", "192.168.1.5:7431", "bo", true}, std::nullopt, std::nullopt},
       "Database: 'Shop' on front-desk at 192.168.1.5:7431, signed in as bo \u2014 connection lost\nSharing: off\n"},
      {DeskView{"ann", ConnectedView{"Shop", "front-desk", "h:1", "bo", false}, std::nullopt, std::nullopt},
       "Database: 'Shop' on front-desk at h:1, signed in as bo\nSharing: off\n"},
  };
  for (const Case& c : cases) {
    const std::string report = write_diagnostics(inputs(c.desk, {"2026-12-15 09:00:00  opened link https://x"}));
    const std::size_t from = report.find("Database: ");
    const std::size_t to = report.find("\nJournal (oldest first):\n");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(report.substr(from, to - from), std::string(c.lines)) << c.lines;
    EXPECT_TRUE(report.ends_with("Journal (oldest first):\n2026-12-15 09:00:00  opened link https://x\n"));
  }
}

TEST(Diagnostics, OffsetsAreWrittenAsUtcWithHoursAndMinutes) {
  const std::pair<std::int64_t, std::string_view> offsets[] = {{0, "UTC+00:00"},    {-210, "UTC-03:30"},
                                                               {765, "UTC+12:45"},  {345, "UTC+05:45"},
                                                               {-300, "UTC-05:00"}, {-1, "UTC-00:01"}};
  for (auto [minutes, text] : offsets) EXPECT_EQ(utc_offset_text(minutes), text) << minutes;
  EXPECT_EQ(local_offset_minutes("2026-01-01 00:30:00", "2025-12-31 21:00:00"), 210);
  EXPECT_EQ(local_offset_minutes("2026-03-01 01:00:59", "2026-02-28 23:00:00"), 120);
  EXPECT_EQ(local_offset_minutes("2026-06-01 04:53:00", "2026-06-01 10:00:00"), -300);  // a moment between the reads
  EXPECT_EQ(local_offset_minutes("yesterday", "2026-06-01 10:00:00"), std::nullopt);
  struct Case {
    std::string_view local;
    std::string_view utc;
    std::optional<std::int64_t> offset;
  };
  const Case rounded[] = {
      {"2026-06-01 10:07:00", "2026-06-01 10:00:00", 0},
      {"2026-06-01 10:08:00", "2026-06-01 10:00:00", 15},
      {"2026-06-01 09:52:00", "2026-06-01 10:00:00", -15},
      {"2026-06-01 12:10", "2026-06-01 10:10:00", 120},  // the seconds are not read
      {"+2026-06-01 12:10:00", "2026-06-01 10:10:00", 120},
      {"2026-1a-01 10:00:00", "2026-06-01 10:00:00", std::nullopt},
      {"2026-06-01T10:00:00", "2026-06-01 10:00:00", std::nullopt},
      {"- 10:00:00", "2026-06-01 10:00:00", std::nullopt},
      {"2026-06-01 1 0:00:00", "2026-06-01 10:00:00", std::nullopt},
  };
  for (const Case& c : rounded) EXPECT_EQ(local_offset_minutes(c.local, c.utc), c.offset) << c.local;
}

TEST(Diagnostics, TheWindowAndTheProgramMayDisagree) {
  EXPECT_EQ(time_zone_lines(WindowClock{"", 60}, utc_clock),
            "Time zone, as the window sees it: (no name), UTC+01:00\n"
            "Time zone, as the app sees it: UTC+00:00, TZ not set, /etc/localtime \u2192 /usr/share/zoneinfo/Etc/UTC, "
            "SQLite's local time 2026-12-15 10:00:00 against UTC 2026-12-15 10:00:00\n"
            "The window and the app disagree about the time zone (UTC+01:00 against UTC+00:00): a new record takes the "
            "window's time; a record made without a new row, such as an import, takes the app's.\n");
  EXPECT_EQ(time_zone_lines(WindowClock{"Europe/Zurich", 60},
                            ProgramClock{"Europe/Zurich", "no /etc/localtime", std::nullopt}),
            "Time zone, as the window sees it: Europe/Zurich, UTC+01:00\n"
            "Time zone, as the app sees it: could not be read, TZ=Europe/Zurich, no /etc/localtime\n");
  EXPECT_EQ(time_zone_lines(WindowClock{"Etc/UTC", 0}, utc_clock).find("disagree"), std::string::npos);
}

TEST(Diagnostics, PlatformTellsReleasePackagingAndSession) {
  struct Case {
    std::optional<std::string> os_release;
    bool flatpak;
    std::map<std::string, std::string> env;
    std::string_view text;
  };
  const Case cases[] = {
      {std::nullopt, false, {}, "linux x86_64"},
      {"NAME=\"Debian\"\r\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\r\nPRETTY_NAME=\"second\"\n",
       false,
       {{"XDG_SESSION_TYPE", "wayland"}},
       "linux x86_64, Debian GNU/Linux 12 (bookworm), wayland"},
      {"PRETTY_NAME=Plain",
       true,
       {{"APPIMAGE", "/a.AppImage"}, {"DISPLAY", ":0"}},
       "linux x86_64, Plain, Flatpak, x11"},
      {std::nullopt,
       false,
       {{"APPIMAGE", ""}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       "linux x86_64, AppImage, wayland"},
      {std::nullopt,
       false,
       {{"SNAP", "/snap/velkora/1"}, {"SNAP_NAME", "velkora"}, {"APPIMAGE", "x"}},
       "linux x86_64, Snap"},
      // A value that would break the report's lines is left out.
      {"PRETTY_NAME=\"A\x01B\"", false, {{"XDG_SESSION_TYPE", "x11\nVersion: 9.9.9"}}, "linux x86_64"},
  };
  for (const Case& c : cases) {
    auto env = [&c](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
#if defined(__x86_64__)
    EXPECT_EQ(platform_text(c.os_release, c.flatpak, env), c.text);
#endif
  }
}

TEST(Diagnostics, TheTitleTimeCarriesTheLocalOffset) {
  const std::string stamp = diagnostics_title_time();
  ASSERT_EQ(stamp.size(), 26U) << stamp;
  EXPECT_TRUE(stamp[20] == '+' || stamp[20] == '-') << stamp;
  EXPECT_EQ(stamp[23], ':');
  EXPECT_EQ(database_file_size("/nonexistent/velk/a.velk"), 0U);
}

}  // namespace diagnostics_report_test
}  // namespace velk::app

namespace velk::app {
namespace diagnostics_report_test {

TEST(Diagnostics, TheLocaltimeFindingTellsALinkAFileAndNothing) {
  core::testing::TestFolder folder;
  const auto link = folder / "localtime-link";
  const auto file = folder / "localtime-file";
  std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Zurich", link);
  {
    std::ofstream(file) << "TZif";
  }
  EXPECT_EQ(localtime_finding(link), "/etc/localtime \u2192 /usr/share/zoneinfo/Europe/Zurich");
  EXPECT_EQ(localtime_finding(file), "/etc/localtime is a file, not a link");
  EXPECT_EQ(localtime_finding(folder / "none"), "no /etc/localtime");
}

}  // namespace diagnostics_report_test
}  // namespace velk::app
