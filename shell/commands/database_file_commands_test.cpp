// The database file commands through the command bridge, on core's engine.
#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/json/path_text.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/calls/reply_testing.hpp"
#include "shell/bridge/shell_at_work_testing.hpp"

namespace velk::shell {
namespace database_file_commands_test {

using testing::Arg;
using testing::Read;
using testing::read_reply;
using testing::ReadReply;

class DatabaseFiles : public testing::ShellAtWork {
 protected:
  std::string shop = (folder / "Shop.vlk").string();
};

TEST_F(DatabaseFiles, CreatesOpensAndReadsBackThroughExecute) {
  EXPECT_EQ(call("open_report").value, nullptr);  // a fresh window has nothing open
  layer.grant_write(shop);                        // as if the save dialog had chosen it
  const ReadReply created = call("create_database", {{"path", shop}, {"displayName", "Shop"}});
  ASSERT_TRUE(created.ok) << created.text;
  EXPECT_EQ(created.value["display_name"], "Shop");
  EXPECT_EQ(created.value["created"], true);
  EXPECT_EQ(created.value["backups"], (folder / "Shop Backups").string());
  EXPECT_FALSE(created.value.contains("shared_at_open"));

  ASSERT_TRUE(execute({{"command", "rename_database"}, {"args", {{"display_name", "  Books "}}}}).ok);
  const ReadReply tables = execute({{"command", "list_tables"}});
  ASSERT_TRUE(tables.ok) << tables.text;
  EXPECT_EQ(call("open_report").value["display_name"], "Books");

  const ReadReply reopened = call("open_database", {{"path", shop}, {"createAs", nullptr}});
  ASSERT_TRUE(reopened.ok);
  EXPECT_EQ(reopened.value["created"], false);
  EXPECT_EQ(reopened.value["display_name"], "Books");
}

TEST_F(DatabaseFiles, ASecondWindowIsRefusedAndTheHolderComesForward) {
  layer.grant_write(shop);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  layer.desk_for_window("window-2");
  const ReadReply refused = call("open_database", {{"path", shop}, {"createAs", nullptr}}, "window-2");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(
      refused.text,
      R"({"error":"invalid","data":{"message":"that database is open in another window","said":{"key":"file.openInAnotherWindow","params":{}}}})");
  EXPECT_EQ(host.brought_forward, std::vector<std::string>{"main"});
  // Opening it again from its own window simply reopens it.
  EXPECT_TRUE(call("open_database", {{"path", shop}, {"createAs", nullptr}}).ok);
}

TEST_F(DatabaseFiles, OpensAnotherDatabaseInANewWindow) {
  layer.grant_write(shop);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  EXPECT_EQ(call("open_in_new_window", {{"path", shop}}).value, nullptr);  // open here already
  const std::string books = (folder / "Books.vlk").string();
  layer.grant_write(books);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", books}, {"displayName", "Books"}}).ok);
  const ReadReply opened = call("open_in_new_window", {{"path", shop}});
  ASSERT_TRUE(opened.ok) << opened.text;
  EXPECT_EQ(opened.value["display_name"], "Shop");
  ASSERT_EQ(host.opened_windows.size(), 1u);
  EXPECT_EQ(host.opened_windows[0], (std::pair<std::string, std::string>{"window-2", "Velkora | Shop"}));
  ASSERT_TRUE(execute({{"command", "list_tables"}}, "window-2").ok);

  // A window that cannot be built takes its desk with it, and the file is free again.
  const std::string third = (folder / "Third.vlk").string();
  layer.grant_write(third);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", third}, {"displayName", "Third"}}).ok);
  ASSERT_TRUE(call("open_database", {{"path", books}, {"createAs", nullptr}}).ok);
  host.window_refusal = "no display";
  const ReadReply failed = call("open_in_new_window", {{"path", third}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, R"({"error":"internal","data":{"message":"a new window could not be opened: no display"}})");
  EXPECT_EQ(layer.find_desk("window-3"), nullptr);
  EXPECT_TRUE(call("open_database", {{"path", third}, {"createAs", nullptr}}).ok);
}

TEST_F(DatabaseFiles, KeepsTheRecentListAndTheStartNotice) {
  shell.setup({}, folder.path(), std::nullopt);  // the first start makes "My Database"
  const ReadReply notice = call("start_notice");
  EXPECT_EQ(notice.value, nullptr);
  layer.grant_write(shop);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  ReadReply recent = call("recent_databases");
  ASSERT_EQ(recent.value.size(), 2u);
  EXPECT_EQ(recent.value[0]["path"], shop);
  EXPECT_EQ(recent.value[1]["display_name"], "My Database");
  EXPECT_TRUE(call("recent_databases_for_links").value[0]["database_id"].is_string());
  EXPECT_EQ(call("forget_recent_database", {{"path", shop}}).value, nullptr);
  EXPECT_EQ(call("recent_databases").value.size(), 1u);
  EXPECT_EQ(call("recent_databases", Arg::object(), "window-9").value, "this window has closed");
}

// A new file and its backups folder are made only at a path the save dialog or the command line
// named, and each naming makes one file.
// A name another program made in Latin-1 (B\xfc is "Bü") is no UTF-8: the path the dialog chose
// reaches the engine byte for byte, and the database made or opened there is that file, apart
// from a twin whose name differs only in such a byte, and is found again from the recent list.
TEST_F(DatabaseFiles, APathWhoseNameIsNotUtf8ReachesTheFileByteForByte) {
  const std::filesystem::path buero = folder / "B\xfcro.vlk", baero = folder / "B\xe4ro.vlk";
  const std::string shown_as = (folder / "B\ufffdro.vlk").string();
  shell.setup({}, folder / "data", std::nullopt);  // the first start makes "My Database"
  host.dialog_answers.push_back(buero);
  const ReadReply chosen = call("choose_database_to_create", {{"suggested", "Office.vlk"}});
  ASSERT_TRUE(chosen.ok) << chosen.text;
  const std::string text = chosen.value.str();
  EXPECT_EQ(text.find("\ufffd"), std::string::npos) << text;
  const ReadReply created = call("create_database", {{"path", text}, {"displayName", "Office"}});
  ASSERT_TRUE(created.ok) << created.text;
  EXPECT_EQ(created.value["database"], text);
  EXPECT_TRUE(std::filesystem::is_regular_file(buero));
  ASSERT_TRUE(execute({{"command", "rename_database"}, {"args", {{"display_name", "Books"}}}}).ok);

  ASSERT_TRUE(core::db::create_database_file(baero, "Twin"));  // made by another program
  host.dialog_answers.push_back(baero);
  const std::string twin = call("choose_database_to_open").value.str();
  EXPECT_NE(twin, text);
  const ReadReply opened = call("open_database", {{"path", twin}, {"createAs", nullptr}});
  ASSERT_TRUE(opened.ok) << opened.text;
  EXPECT_EQ(opened.value["display_name"], "Twin");

  const ReadReply recent = call("recent_databases");
  ASSERT_EQ(recent.value.size(), 3u) << recent.text;
  EXPECT_EQ(recent.value[0]["path"], twin);
  EXPECT_EQ(recent.value[1]["path"], text);
  const ReadReply again = call("open_database", {{"path", recent.value[1]["path"].str()}, {"createAs", nullptr}});
  ASSERT_TRUE(again.ok) << again.text;
  EXPECT_EQ(again.value["display_name"], "Books");
  // Gone from where it was, it is said so with the path the page offers to make it at, and the
  // save dialog opens in its folder with its name as it reads.
  std::filesystem::rename(buero, folder / "elsewhere.vlk");
  const ReadReply gone = call("open_database", {{"path", text}, {"createAs", nullptr}});
  ASSERT_FALSE(gone.ok);
  EXPECT_EQ(gone.value["data"]["said"]["key"], "file.noDatabaseAt") << gone.text;
  EXPECT_EQ(gone.value["data"]["said"]["params"]["path"], text);
  host.dialog_answers.push_back(std::nullopt);
  ASSERT_TRUE(call("choose_database_to_create", {{"suggested", text}}).ok);
  ASSERT_TRUE(host.dialogs.back().folder.has_value());
  EXPECT_EQ(host.dialogs.back().folder->native(), folder.path().native());
  EXPECT_EQ(host.dialogs.back().file_name, "B\ufffdro.vlk");
  // A path the page never had from a dialog or the recent list is refused as ever, and so is the
  // name the listed one reads as, which is another file's.
  const std::string never = core::json::path_text((folder / "B\xf6ro.vlk").native());
  EXPECT_FALSE(call("open_database", {{"path", never}, {"createAs", nullptr}}).ok);
  ASSERT_TRUE(core::db::create_database_file(folder / "B\ufffdro.vlk", "Other"));
  const ReadReply lookalike = call("open_database", {{"path", shown_as}, {"createAs", nullptr}});
  EXPECT_FALSE(lookalike.ok);
  EXPECT_EQ(lookalike.value, shown_as + " was not chosen in a file dialog, so it is not written or read");
}

TEST_F(DatabaseFiles, MakesADatabaseOnlyWhereTheDialogOrTheCommandLineNamed) {
  const auto refusal = [](const std::string& path) {
    return path + " was not chosen in a file dialog, so it is not written or read";
  };
  const ReadReply unchosen = call("create_database", {{"path", shop}, {"displayName", "Shop"}});
  EXPECT_FALSE(unchosen.ok);
  EXPECT_EQ(unchosen.value, refusal(shop));
  EXPECT_FALSE(std::filesystem::exists(shop));
  EXPECT_FALSE(std::filesystem::exists(folder / "Shop Backups"));

  host.dialog_answers.push_back(std::filesystem::path(shop));
  EXPECT_EQ(call("choose_database_to_create", {{"suggested", "Shop.vlk"}}).value, shop);
  EXPECT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  // Chosen once, made once: a second try is refused before the file that is there is looked at.
  EXPECT_EQ(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).value, refusal(shop));

  const std::string named = (folder / "New.vlk").string();
  shell.setup({named}, folder / "data", std::nullopt);
  const ReadReply made = call("create_database", {{"path", named}, {"displayName", "New"}});
  EXPECT_TRUE(made.ok) << made.text;
  EXPECT_TRUE(std::filesystem::exists(named));
}

// Opening writes beside the file (its lock, its backups, a copy before a migration), so an
// existing database the page merely names is refused by both roads, and nothing is made beside
// it; a pick in the open dialog, the recent list or the command line lets it open.
TEST_F(DatabaseFiles, OpensAnExistingFileOnlyFromAGrantedRoad) {
  const auto refusal = [](const std::string& path) {
    return path + " was not chosen in a file dialog, so it is not written or read";
  };
  shell.setup({}, folder.path(), std::nullopt);  // the first start makes "My Database"
  const std::string stranger = (folder / "Stranger.vlk").string();
  ASSERT_TRUE(core::db::create_database_file(stranger, "Stranger"));
  for (const char* command : {"open_database", "open_in_new_window"}) {
    const ReadReply refused = call(command, {{"path", stranger}, {"createAs", nullptr}});
    EXPECT_FALSE(refused.ok) << command;
    EXPECT_EQ(refused.value, refusal(stranger)) << command;
  }
  // Asking to make it when missing is a write of its own, which no dialog chose either.
  EXPECT_EQ(call("open_database", {{"path", stranger}, {"createAs", "Stranger"}}).value, refusal(stranger));
  EXPECT_FALSE(std::filesystem::exists(stranger + ".lock"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Stranger Backups"));
  // Where nothing is, opening writes nothing and says so, so a typed path can lead to the save dialog.
  const std::string missing = (folder / "Missing.vlk").string();
  const ReadReply none = call("open_database", {{"path", missing}, {"createAs", nullptr}});
  EXPECT_NE(none.text.find("file.noDatabaseAt"), std::string::npos) << none.text;
  EXPECT_FALSE(std::filesystem::exists(missing + ".lock"));

  host.dialog_answers.push_back(std::filesystem::path(stranger));
  EXPECT_EQ(call("choose_database_to_open").value, stranger);
  EXPECT_TRUE(call("open_database", {{"path", stranger}, {"createAs", nullptr}}).ok);
  // The start opened "My Database" without the page: it is back through the recent list.
  const ReadReply recent = call("recent_databases");
  ASSERT_EQ(recent.value.size(), 2u);
  const std::string first = recent.value[1]["path"].str();
  EXPECT_TRUE(call("open_database", {{"path", first}, {"createAs", nullptr}}).ok);

  // The recent list of a later run, and the command line, are roads of their own.
  const std::string named = (folder / "Named.vlk").string();
  ASSERT_TRUE(core::db::create_database_file(named, "Named"));
  AppWindowLayer later{std::string(velk::core::db::program_version)};
  Shell later_shell{context, later, host, [](std::string_view) {}};
  CommandBridge later_bridge{later_shell};
  const auto later_call = [&](std::string_view name, const Arg& args) {
    return read_reply(later_bridge.call_text("main", name, args.text()));
  };
  later_shell.setup({named}, folder.path(), std::nullopt);
  EXPECT_TRUE(later_call("open_database", {{"path", stranger}, {"createAs", nullptr}}).ok);
  EXPECT_TRUE(later_call("open_database", {{"path", named}, {"createAs", nullptr}}).ok);
}

// A typed path of an existing database opens once the person says yes in the shell's own question; a no
// leaves it refused, and a path where nothing is is not asked about (opening writes nothing there).
TEST_F(DatabaseFiles, ATypedPathOpensOnceThePersonConfirmsIt) {
  shell.setup({}, folder.path(), std::nullopt);
  const std::string typed = (folder / "Typed <b>.vlk").string();
  ASSERT_TRUE(core::db::create_database_file(typed, "Typed"));
  host.question_answers = {false, true};
  EXPECT_EQ(call("confirm_typed_database", {{"path", typed}}).value, false);
  EXPECT_FALSE(call("open_database", {{"path", typed}, {"createAs", nullptr}}).ok);
  EXPECT_EQ(call("confirm_typed_database", {{"path", typed}}).value, true);
  ASSERT_EQ(host.questions.size(), 2u);
  EXPECT_EQ(host.questions[1].message, "Open this database?\n\n" + typed);
  EXPECT_EQ(host.questions[1].ok, "Open");
  EXPECT_TRUE(call("open_database", {{"path", typed}, {"createAs", nullptr}}).ok);
  // Granted now: asking again needs no question.
  EXPECT_EQ(call("confirm_typed_database", {{"path", typed}}).value, true);
  EXPECT_EQ(call("confirm_typed_database", {{"path", (folder / "Nothing here.vlk").string()}}).value, true);
  EXPECT_EQ(host.questions.size(), 2u);
}

// A second start naming a folder without a database in it: the page takes the new database from
// its arrivals and makes it, which the command line allowed once.
TEST_F(DatabaseFiles, MakesTheDatabaseASecondStartNamedInAFolder) {
  const std::filesystem::path office = folder / "Office";
  std::filesystem::create_directory(office);
  const std::string made_there = (office / "My Database.vlk").string();
  shell.second_start({"--quiet", office.string()}, folder.path());
  const ReadReply arrived = call("take_arrivals");
  ASSERT_EQ(arrived.value["new_databases"].size(), 1u) << arrived.text;
  EXPECT_EQ(arrived.value["new_databases"][0]["path"], made_there);
  EXPECT_EQ(arrived.value["new_databases"][0]["display_name"], "My Database");
  const ReadReply made = call("create_database", {{"path", made_there}, {"displayName", "My Database"}});
  EXPECT_TRUE(made.ok) << made.text;
  EXPECT_TRUE(std::filesystem::exists(made_there));
  // Once: the same path again, or a path that came by no road, is refused.
  EXPECT_FALSE(call("create_database", {{"path", made_there}, {"displayName", "My Database"}}).ok);
  const std::string elsewhere = (office / "Other.vlk").string();
  EXPECT_EQ(call("create_database", {{"path", elsewhere}, {"displayName", "Other"}}).value,
            elsewhere + " was not chosen in a file dialog, so it is not written or read");
}

TEST_F(DatabaseFiles, ChoosesDatabaseFilesWithTheirFilters) {
  host.dialog_answers.push_back(std::filesystem::path(shop));
  EXPECT_EQ(call("choose_database_to_open").value, shop);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].kind, DialogKind::open_file);
  ASSERT_EQ(host.dialogs[0].filters.size(), 2u);
  EXPECT_EQ(host.dialogs[0].filters[0].extensions, std::vector<std::string>{"vlk"});
  EXPECT_EQ(host.dialogs[0].filters[1].extensions, std::vector<std::string>{"*"});
  host.dialog_answers.push_back(std::nullopt);
  EXPECT_EQ(call("choose_database_to_create", {{"suggested", "My Shop.vlk"}}).value, nullptr);
  EXPECT_EQ(host.dialogs[1].kind, DialogKind::save_file);
  EXPECT_EQ(host.dialogs[1].file_name, "My Shop.vlk");
  EXPECT_EQ(host.dialogs[1].filters.size(), 1u);
  // A typed path opens the dialog in its folder, under its name.
  host.dialog_answers.push_back(std::nullopt);
  EXPECT_EQ(call("choose_database_to_create", {{"suggested", (folder / "Typed.vlk").string()}}).value, nullptr);
  EXPECT_EQ(host.dialogs[2].folder, folder.path());
  EXPECT_EQ(host.dialogs[2].file_name, "Typed.vlk");
}

}  // namespace database_file_commands_test
}  // namespace velk::shell
