// The mail-file commands through the command bridge: a chosen folder's listing and grant, reading
// and filing its files in parts on core's engine, and opening a kept original with the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/json/path_text.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/calls/reply_testing.hpp"
#include "shell/bridge/shell_at_work_testing.hpp"

namespace velk::shell {
namespace message_commands_test {

using testing::Arg;
using testing::Read;
using testing::read_reply;
using testing::ReadReply;

namespace fs = std::filesystem;

// Points $XDG_RUNTIME_DIR at a folder of the test's own while it lasts.
struct RuntimeFolder {
  core::testing::TestFolder runtime_folder;
  std::optional<std::string> kept;
  RuntimeFolder() {
    if (const char* was = std::getenv("XDG_RUNTIME_DIR")) kept = was;
    ::setenv("XDG_RUNTIME_DIR", runtime_folder.path().c_str(), 1);
  }
  ~RuntimeFolder() {
    if (kept)
      ::setenv("XDG_RUNTIME_DIR", kept->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
};

std::string mail(const std::string& from, const std::string& subject) {
  return "From: " + from + "\r\nTo: office@example.com\r\nSubject: " + subject +
         "\r\nDate: Tue, 1 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" + subject + "@example.com>\r\n\r\nHello\r\n";
}

// The runtime folder is set before the shell starts, and put back after it stopped.
class MessageCommands : protected RuntimeFolder, public testing::ShellAtWork {
 protected:
  std::string messages_table;

  Read engine(const std::string& command, const Arg& args) {
    const ReadReply r = call("execute", {{"command", {{"command", command}, {"args", args}}}});
    EXPECT_TRUE(r.ok) << r.text;
    return r.value;
  }
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  Read choose(const fs::path& chosen) {
    host.dialog_answers.push_back(chosen);
    const ReadReply r = call("choose_message_folder");
    EXPECT_TRUE(r.ok) << r.text;
    return r.value;
  }
  ReadReply part(const std::string& chosen, const std::vector<std::string>& names, bool file) {
    return call("message_folder_part",
                {{"table", messages_table}, {"folder", chosen}, {"names", names}, {"file", file}});
  }

  // Customers with Ann (ann@example.com), and their messages kept with their originals.
  void set_up_messages() {
    layer.grant_write((folder / "Shop.vlk").string());  // as if the save dialog had chosen it
    ASSERT_TRUE(call("create_database", {{"path", (folder / "Shop.vlk").string()}, {"displayName", "Shop"}}).ok);
    const Read made = engine(
        "create_table", {{"display_name", "Customers"},
                         {"fields", Arg::list({{{"display_name", "Name"}, {"field_type", {{"kind", "text"}}}},
                                               {{"display_name", "Email"}, {"field_type", {{"kind", "text"}}}}})}});
    const std::string customers = made["data"]["ident"].str();
    const std::string name = made["data"]["fields"][0]["ident"].str();
    const std::string email = made["data"]["fields"][1]["ident"].str();
    const Arg ann = {
        {"edit", "insert"},
        {"values",
         {{name, {{"type", "text"}, {"value", "Ann"}}}, {email, {{"type", "text"}, {"value", "ann@example.com"}}}}}};
    ASSERT_EQ(engine("commit_edit", {{"table", customers}, {"edits", Arg::list({ann})}})["response"], "committed");
    const Arg setup = {{"customers", customers},
                       {"key", "_id"},
                       {"name", "Mail"},
                       {"join_name", "Customer mail"},
                       {"names",
                        {{"key", "Customers No."},
                         {"sent", "Sent"},
                         {"from", "From"},
                         {"to", "To"},
                         {"cc", "Cc"},
                         {"subject", "Subject"},
                         {"text", "Text"},
                         {"attachments", "Attachments"},
                         {"message_id", "Message ID"}}},
                       {"addresses", Arg::list({{{"source", "field"}, {"field", email}}})},
                       {"label", name},
                       {"keeps_originals", true},
                       {"form", nullptr}};
    const Read listing = engine("set_up_messages", {{"setup", setup}});
    ASSERT_EQ(listing["response"], "message_tables") << listing.text();
    messages_table = listing["data"]["tables"][0]["table"].str();
  }
};

TEST_F(MessageCommands, AChosenFolderIsListedAndGrantedExactly) {
  const fs::path mails = folder / "Mail";
  fs::create_directory(mails);
  write(mails / "b.msg", "x");
  write(mails / "A.eml", "yy");
  write(mails / "notes.txt", "z");
  const Read listing = choose(mails);
  EXPECT_EQ(listing.text(), R"({"files":[{"name":"A.eml","size":2},{"name":"b.msg","size":1}],"folder":")" +
                                mails.string() + R"(","others":1})");
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].kind, DialogKind::folder);

  // Only the very text answered may be read back: another case or a trailing slash is refused.
  for (const std::string& other : {(folder / "mail").string(), mails.string() + "/", (folder / "Other").string()}) {
    const ReadReply refused = part(other, {"A.eml"}, false);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, R"({"error":"invalid","data":{"message":")" + other +
                                R"( was not chosen in a file dialog, so it is not written or read","said":null}})");
  }
  // Granted, but with nothing open the engine's refusal fails the whole part.
  const ReadReply closed = part(mails.string(), {"A.eml"}, false);
  ASSERT_FALSE(closed.ok);
  EXPECT_EQ(closed.value["data"]["message"], "no database is open");
}

TEST_F(MessageCommands, ACancelledOrUnreadableChoiceGrantsNothing) {
  host.dialog_answers.push_back(std::nullopt);
  const ReadReply cancelled = call("choose_message_folder");
  ASSERT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.text, "null");

  const fs::path gone = folder / "gone";
  host.dialog_answers.push_back(gone);
  const ReadReply unreadable = call("choose_message_folder");
  ASSERT_FALSE(unreadable.ok);
  EXPECT_EQ(unreadable.value["data"]["said"]["key"], "messages.folderUnreadable");
  EXPECT_EQ(unreadable.value["data"]["said"]["params"]["folder"], gone.string());
  fs::create_directory(gone);
  EXPECT_FALSE(part(gone.string(), {}, false).ok);  // the failed choice was not recorded
}

TEST_F(MessageCommands, APartReadsThenFilesInTheOrderOfItsNames) {
  set_up_messages();
  const fs::path mails = folder / "Mail";
  fs::create_directory(mails);
  write(mails / "ann.eml", mail("Ann <ann@example.com>", "Offer"));
  write(mails / "stranger.eml", mail("someone@example.org", "Hello"));
  write(mails / "notes.txt", "not mail");
  const std::string chosen = choose(mails)["folder"].str();

  const std::vector<std::string> names{"ann.eml", "../Shop.vlk", "notes.txt", "stranger.eml", "a/b.eml", "missing.eml"};
  const ReadReply read = part(chosen, names, false);
  ASSERT_TRUE(read.ok) << read.text;
  ASSERT_EQ(read.value.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(read.value[i]["name"], names[i]) << i;
  EXPECT_EQ(read.value[0]["goes_on"][0]["label"], "Ann");
  EXPECT_EQ(read.value[0]["subject"], "Offer");
  EXPECT_TRUE(read.value[3]["goes_on"].empty());
  for (std::size_t i : {1u, 2u, 4u, 5u}) {
    EXPECT_EQ(read.value[i]["refused"]["data"]["said"]["key"], "messages.fileUnreadable") << i;
  }
  const Read rows =
      engine("query_rows",
             {{"table", messages_table}, {"find", nullptr}, {"sort", Arg::list()}, {"offset", 0}, {"limit", 10}});
  EXPECT_EQ(rows["data"]["rows"].size(), 0u) << rows.text();  // reading files nothing

  const ReadReply filed = part(chosen, {"ann.eml"}, true);
  ASSERT_TRUE(filed.ok) << filed.text;
  EXPECT_EQ(filed.value[0]["goes_on"][0]["label"], "Ann");
  const ReadReply again = part(chosen, {"ann.eml"}, false);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value[0]["already_on"][0]["label"], "Ann");
}

// A folder and files whose names another program made in Latin-1 (B\xfc is "Bü") are listed as
// the page carries their bytes, and each name reads its own file, apart from a twin whose name
// differs only in such a byte; a filed message keeps its file's name as it reads.
TEST_F(MessageCommands, NamesThatAreNotUtf8ReadTheirOwnFiles) {
  set_up_messages();
  const fs::path mails = folder / "B\xfcro";
  fs::create_directory(mails);
  write(mails / "Caf\xe9.eml", mail("Ann <ann@example.com>", "Offer"));
  write(mails / "Caf\xe8.eml", mail("someone@example.org", "Hello"));
  const Read listing = choose(mails);
  const std::string chosen = listing["folder"].str();
  EXPECT_EQ(chosen, core::json::path_text(mails.native()));
  ASSERT_EQ(listing["files"].size(), 2u);
  const std::string acute = listing["files"][1]["name"].str(), grave = listing["files"][0]["name"].str();
  EXPECT_EQ(acute, core::json::path_text("Caf\xe9.eml"));
  EXPECT_EQ(grave, core::json::path_text("Caf\xe8.eml"));

  const ReadReply read = part(chosen, {acute, grave}, false);
  ASSERT_TRUE(read.ok) << read.text;
  EXPECT_EQ(read.value[0]["subject"], "Offer");
  EXPECT_EQ(read.value[1]["subject"], "Hello");
  EXPECT_EQ(read.value[0]["name"], "Caf\ufffd.eml");
  const ReadReply filed = part(chosen, {acute}, true);
  ASSERT_TRUE(filed.ok) << filed.text;
  EXPECT_EQ(filed.value[0]["goes_on"][0]["label"], "Ann");
  // The lossy text of the folder names no folder that was chosen.
  EXPECT_FALSE(part((folder / "B\ufffdro").string(), {acute}, false).ok);
}

TEST_F(MessageCommands, AKeptOriginalIsWrittenPrivatelyAndOpened) {
  set_up_messages();
  // The backup thread may write its own line after the one looked for.
  const auto last_opened_line = [this] {
    const auto lines = layer.journal_lines();
    const auto found = std::find_if(lines.rbegin(), lines.rend(),
                                    [](const std::string& l) { return l.starts_with("opened original "); });
    return found == lines.rend() ? std::string() : *found;
  };
  const fs::path mails = folder / "Mail";
  fs::create_directory(mails);
  const std::string text = mail("ann@example.com", "Offer");
  write(mails / "Offer.eml", text);
  const std::string chosen = choose(mails)["folder"].str();
  ASSERT_TRUE(part(chosen, {"Offer.eml"}, true).ok);

  for (const char* written : {"Offer.eml", "Offer (2).eml"}) {
    const ReadReply opened = call("open_original", {{"table", messages_table}, {"id", 1}});
    ASSERT_TRUE(opened.ok) << opened.text;
    ASSERT_FALSE(host.opened.empty());
    const std::string address = host.opened.back();
    ASSERT_TRUE(address.starts_with("file://" + runtime_folder.path().string() + "/Velkora%20originals%20")) << address;
    EXPECT_TRUE(
        address.ends_with(std::string("/") + (std::string(written) == "Offer.eml" ? "Offer.eml" : "Offer%20(2).eml")))
        << address;
    EXPECT_TRUE(last_opened_line().starts_with("opened original " + runtime_folder.path().string()));
    EXPECT_TRUE(last_opened_line().ends_with(written));
  }
  const std::string path = last_opened_line().substr(std::string("opened original ").size());
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), text);

  const ReadReply none = call("open_original", {{"table", messages_table}, {"id", 99}});
  ASSERT_FALSE(none.ok);
  EXPECT_EQ(host.opened.size(), 2u);
}

}  // namespace message_commands_test
}  // namespace velk::shell
