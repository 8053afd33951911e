// The web page, diagnostics and update commands through the bridge: dialogs, grants kept across
// calls, refusals as records, the report and the update answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/json/path_text.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/commands/window_handlers.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/calls/reply_testing.hpp"
#include "shell/bridge/shell_at_work_testing.hpp"

namespace velk::shell {
namespace web_page_commands_test {

using testing::Arg;
using testing::Read;
using testing::read_reply;
using testing::ReadReply;

namespace fs = std::filesystem;

class WebPageCommands : public testing::ShellAtWork {
 protected:
  void SetUp() override { shell.setup({}, dir / "data", std::nullopt); }
  void TearDown() override { bridge.join(); }

  std::string pick_page(const fs::path& path, std::string_view report = "Sales") {
    host.dialog_answers.push_back(path);
    return call("choose_web_page", {{"suggested", "x.html"}, {"report", report}}).value.str();
  }
  static std::string text_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static Arg page() {
    return Arg{{"title", "Sales"},
               {"date", "today"},
               {"count", 2},
               {"lang", "en"},
               {"parts", Arg::list({Arg{{"part", "paragraph"}, {"text", "hi"}}})}};
  }

  fs::path dir = folder.path();
};

TEST_F(WebPageCommands, APickedPathIsSavedToAndRemembered) {
  EXPECT_EQ(call("choose_web_page", {{"suggested", "/nowhere/Sales 2024.html"}, {"report", "Sales"}}).value, nullptr);
  ASSERT_EQ(host.dialogs.size(), 1U);
  EXPECT_EQ(host.dialogs[0].kind, DialogKind::save_file);
  EXPECT_EQ(host.dialogs[0].file_name, "Sales 2024.html");
  EXPECT_EQ(host.dialogs[0].filters[0].extensions, (std::vector<std::string>{"html", "htm"}));
  EXPECT_FALSE(fs::exists(dir / "data" / "web-pages.json"));  // a cancelled dialog remembers nothing

  const std::string path = pick_page(dir / "Sales.HTM");
  EXPECT_EQ(call("web_page_saved_to", {{"report", "Sales"}}).value, nullptr);
  const ReadReply saved =
      call("save_web_page", {{"page", page()}, {"template", nullptr}, {"path", path}, {"report", " Sales "}});
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_EQ(saved.value["path"], path);
  EXPECT_EQ(saved.value["bytes"].whole(), text_of(path).size());
  EXPECT_NE(text_of(path).find("<p>hi</p>"), std::string::npos);
  EXPECT_EQ(call("web_page_saved_to", {{"report", "Sales"}}).value, path);
}

// A page is saved where the dialog chose, from a template it chose, whatever the bytes of their
// names: a folder another program named in Latin-1 (B\xfc is "Bü") holds them, with twins whose
// names differ only in such a byte.
TEST_F(WebPageCommands, APageIsSavedAtTheBytesOfTheNameChosen) {
  const fs::path office = dir / "B\xfcro";
  fs::create_directory(office);
  std::ofstream(office / "Vorlage\xe4.html") << "<html><body>{{title}} own</body></html>";
  std::ofstream(office / "Vorlage\xe6.html") << "<html><body>{{title}} twin</body></html>";
  host.dialog_answers.push_back(office / "Vorlage\xe4.html");
  const std::string chosen_template =
      call("choose_web_template", {{"suggested", "x.html"}, {"report", "Sales"}}).value.str();
  EXPECT_EQ(chosen_template, core::json::path_text((office / "Vorlage\xe4.html").native()));
  const std::string path = pick_page(office / "Verk\xe4ufe.html");
  EXPECT_EQ(path, core::json::path_text((office / "Verk\xe4ufe.html").native()));
  const ReadReply saved =
      call("save_web_page", {{"page", page()}, {"template", chosen_template}, {"path", path}, {"report", "Sales"}});
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_EQ(saved.value["path"], path);
  EXPECT_NE(text_of(office / "Verk\xe4ufe.html").find("Sales own"), std::string::npos);
  EXPECT_EQ(call("web_page_saved_to", {{"report", "Sales"}}).value, path);
  // Saved again from where it was saved: the dialog opens in that folder, the name as it reads.
  host.dialog_answers.push_back(std::nullopt);
  ASSERT_TRUE(call("choose_web_page", {{"suggested", path}, {"report", "Sales"}}).ok);
  ASSERT_TRUE(host.dialogs.back().folder.has_value());
  EXPECT_EQ(host.dialogs.back().folder->native(), office.native());
  EXPECT_EQ(host.dialogs.back().file_name, "Verk\ufffdufe.html");
}

TEST_F(WebPageCommands, RefusalsArriveAsRecords) {
  const std::string path = pick_page(dir / "a.html", "Sales");
  const ReadReply other = call("save_web_page", {{"page", page()}, {"path", path}, {"report", "Other"}});
  ASSERT_FALSE(other.ok);
  EXPECT_EQ(other.value,
            testing::settled(
                {{"refused", "not_chosen"},
                 {"message", path + " was not chosen for a web page of this report in this computer's save dialog"},
                 {"path", path},
                 {"template", nullptr}}));
  const ReadReply text = call("save_web_page", {{"page", page()}, {"path", "a.txt"}, {"report", "Sales"}});
  EXPECT_EQ(text.value["refused"], "not_html");

  const fs::path t = dir / "t.html";
  std::ofstream(t) << "<p title={{title}}>";
  host.dialog_answers.push_back(t);
  EXPECT_EQ(call("choose_web_template", {{"report", nullptr}, {"suggested", nullptr}}).value, t.string());
  EXPECT_EQ(host.dialogs.back().kind, DialogKind::open_file);
  const ReadReply problem =
      call("save_web_page", {{"page", page()}, {"template", t.string()}, {"path", path}, {"report", "Sales"}});
  ASSERT_FALSE(problem.ok);
  EXPECT_EQ(problem.value["refused"], "template");
  EXPECT_EQ(problem.value["template"], testing::settled({{"line", 1}, {"problem", "unquoted"}, {"name", "title"}}));

  const ReadReply broken = call("save_web_page", {{"page", Arg{{"title", 3}}}, {"path", path}, {"report", "Sales"}});
  ASSERT_FALSE(broken.ok);
  EXPECT_TRUE(broken.value.str().starts_with("invalid args `page` for command `save_web_page`: "))
      << broken.value.str();
}

TEST_F(WebPageCommands, TheDiagnosticsReportReadsTheClockWhenSent) {
  for (const Arg& args : {Arg::object(), Arg{{"clock", nullptr}}}) {
    const ReadReply report = call("diagnostics_report", args);
    ASSERT_TRUE(report.ok) << report.text;
    const std::string text = report.value.str();
    EXPECT_TRUE(text.starts_with("Velkora diagnostics \u2014 "));
    EXPECT_NE(text.find("\nVersion: " + context.version + "\nPlatform: linux "), std::string::npos);
    EXPECT_NE(text.find("\nTime zone, as the window sees it: not said\n"), std::string::npos);
    // The first start opened the default database in the data folder.
    const std::string file = (dir / "data" / "My Database.vlk").string();
    EXPECT_NE(text.find("\nDatabase: " + file + " ("), std::string::npos) << text;
    // The window's database is backed up from the moment it opens.
    EXPECT_NE(text.find(" tables\nName: My Database\nBackups: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nSharing: off\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Backups: not running"), std::string::npos) << text;
  }
  layer.journal("opened link https://a.example");
  const ReadReply clocked =
      call("diagnostics_report", {{"clock", {{"zone", "Asia/Kathmandu"}, {"offset_minutes", 345}}}});
  const std::string text = clocked.value.str();
  EXPECT_NE(text.find("\nTime zone, as the window sees it: Asia/Kathmandu, UTC+05:45\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("made now\nopened link https://a.example\n")) << text;
  EXPECT_FALSE(call("diagnostics_report", {{"clock", {{"zone", 1}}}}).ok);
}

TEST_F(WebPageCommands, TheReportIsSavedWhereThePersonChose) {
  EXPECT_EQ(call("save_diagnostics", {{"report", "x"}}).value, nullptr);
  EXPECT_TRUE(host.dialogs[0].file_name->starts_with("velkora-diagnostics-"));
  EXPECT_EQ(host.dialogs[0].filters[0].extensions, std::vector<std::string>{"txt"});
  host.dialog_answers.push_back(dir / "report.txt");
  EXPECT_EQ(call("save_diagnostics", {{"report", "line\r\nü\n"}}).value, (dir / "report.txt").string());
  EXPECT_EQ(text_of(dir / "report.txt"), "line\r\nü\n");
  host.dialog_answers.push_back(dir / "missing" / "report.txt");
  const ReadReply failed = call("save_diagnostics", {{"report", "x"}});
  ASSERT_FALSE(failed.ok);
  EXPECT_TRUE(failed.value.str().starts_with("the report could not be written to " +
                                             (dir / "missing" / "report.txt").string() + ": "));
}

TEST_F(WebPageCommands, TheUpdateCommandsOutsideAFlatpak) {
  if (std::getenv("FLATPAK_ID") != nullptr) GTEST_SKIP() << "runs inside a Flatpak";
  EXPECT_EQ(call("update_keeper").value, nullptr);
  ::setenv("VELK_UPDATE_FEED", "https://127.0.0.1:1/velkora/latest.json", 1);
  const ReadReply answer = call("check_for_update");
  ::unsetenv("VELK_UPDATE_FEED");
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "the downloads site could not be reached");
}

TEST(DiagnosticsFileName, IsTodaysDateInUtc) {
  const std::pair<std::int64_t, std::string_view> cases[] = {{0, "velkora-diagnostics-19700101.txt"},
                                                             {-5, "velkora-diagnostics-19700101.txt"},
                                                             {1773273599, "velkora-diagnostics-20260311.txt"},
                                                             {1709208000, "velkora-diagnostics-20240229.txt"},
                                                             {951868800, "velkora-diagnostics-20000301.txt"}};
  for (auto [seconds, name] : cases) EXPECT_EQ(diagnostics_file_name(seconds), name) << seconds;
}

}  // namespace web_page_commands_test
}  // namespace velk::shell
