// The import commands through the command bridge: grants, previews, checks and runs on core's engine.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>

#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/calls/reply_testing.hpp"
#include "shell/bridge/shell_at_work_testing.hpp"

namespace velk::shell {
namespace import_commands_test {

using testing::Arg;
using testing::Read;
using testing::read_reply;
using testing::ReadReply;

// Core's engine, held up at its first commit until the test lets it go.
class GateEngine final : public app::WindowEngine {
 public:
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
    bool open = true;
  };
  GateEngine(std::unique_ptr<app::WindowEngine> inner, std::shared_ptr<Gate> gate)
      : inner_(std::move(inner)), gate_(std::move(gate)) {}
  core::engine::Answer run(const core::access::Caller& caller, const core::protocol::Command& command) override {
    if (command.kind() == core::protocol::kinds::commit_edit) {
      std::unique_lock hold(gate_->lock);
      gate_->reached = true;
      gate_->changed.notify_all();
      gate_->changed.wait(hold, [&] { return gate_->open; });
    }
    return inner_->run(caller, command);
  }
  std::int32_t format_version() override { return inner_->format_version(); }
  std::uint64_t latest_notice() override { return inner_->latest_notice(); }
  std::optional<std::string> stored_display_name() override { return inner_->stored_display_name(); }

 private:
  std::unique_ptr<app::WindowEngine> inner_;
  std::shared_ptr<Gate> gate_;
};

// Core's engine behind a gate the test holds shut or opens.
app::EngineFactory gated(std::shared_ptr<GateEngine::Gate> gate) {
  return [gate](core::db::Database db) -> velk::Expected<std::unique_ptr<app::WindowEngine>, core::value::CoreError> {
    auto inner = app::core_engine_factory()(std::move(db));
    if (!inner) return std::unexpected(inner.error());
    return std::make_unique<GateEngine>(std::move(*inner), gate);
  };
}

class ImportCommands : public testing::ShellAtWork {
 protected:
  ImportCommands() : ImportCommands(std::make_shared<GateEngine::Gate>()) {}
  explicit ImportCommands(std::shared_ptr<GateEngine::Gate> made) : ShellAtWork(gated(made)), gate(std::move(made)) {}

  std::shared_ptr<GateEngine::Gate> gate;

  std::string write(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string choose(const std::string& path) {
    host.dialog_answers.push_back(std::filesystem::path(path));
    const ReadReply chosen = call("choose_import_file");
    EXPECT_TRUE(chosen.ok);
    return chosen.value.str();
  }
  Read preview(const std::string& path) {
    const ReadReply previewed = call("preview_import", {{"path", path}, {"options", Arg::object()}});
    EXPECT_TRUE(previewed.ok) << previewed.text;
    return previewed.value;
  }
};

TEST_F(ImportCommands, OnlyTheLatestChoiceMayBeRead) {
  const std::string first = write("a.csv", "Name\nAnn\n");
  const std::string second = write("b.csv", "Name\nBob\n");
  EXPECT_EQ(choose(first), first);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].filters.size(), 2u);
  EXPECT_EQ(host.dialogs[0].filters[0].extensions.size(), 11u);
  EXPECT_EQ(host.dialogs[0].filters[1].extensions, std::vector<std::string>{"*"});

  const Read answer = preview(first);
  EXPECT_EQ(answer["kind"], "delimited");
  EXPECT_EQ(answer["delimiter"], ",");
  EXPECT_EQ(answer["plan"]["table_name"], "a");

  EXPECT_EQ(call("choose_import_file").value, nullptr);  // cancelled: the choice stays
  EXPECT_TRUE(call("preview_import", {{"path", first}, {"options", Arg::object()}}).ok);

  choose(second);
  const ReadReply refused = call("preview_import", {{"path", first}, {"options", Arg::object()}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, first + " was not chosen in a file dialog, so it is not written or read");
  const ReadReply bad_options = call("preview_import", {{"path", second}, {"options", {{"delimiter", 59}}}});
  EXPECT_FALSE(bad_options.ok);
  EXPECT_EQ(bad_options.value.str().rfind("invalid args `options` for command `preview_import`: invalid type", 0), 0u);
}

// A file named in Latin-1 by another program, and its twin whose name differs in that one byte:
// each chosen path reaches the reader byte for byte, never the other's file nor a lossy name.
TEST_F(ImportCommands, APathWhoseNameIsNotUtf8ReachesTheReaderByteForByte) {
  const std::string buero = write("B\xfcro.csv", "Name\nAnn\n"), baero = write("B\xe4ro.csv", "Name\nBob\nCy\n");
  const std::string text = choose(buero);
  EXPECT_EQ(text.find("\xef\xbf\xbd"), std::string::npos) << text;  // no U+FFFD
  const Read answer = preview(text);
  EXPECT_EQ(answer["preview"]["rows"], 1);
  EXPECT_EQ(answer["preview"]["fields"][0]["samples"][0], "Ann");
  const std::string twin = choose(baero);
  EXPECT_NE(twin, text);
  EXPECT_EQ(preview(twin)["preview"]["rows"], 2);
  EXPECT_FALSE(call("preview_import", {{"path", text}, {"options", Arg::object()}}).ok);  // no longer the choice
}

TEST_F(ImportCommands, ATypedPathIsAskedAboutAsPlainText) {
  const std::string path = write("<b>odd &amp; more.csv", "Name\nAnn\n");
  host.question_answers = {false, true};
  EXPECT_EQ(call("confirm_typed_import", {{"path", path}}).value, false);
  EXPECT_FALSE(call("preview_import", {{"path", path}, {"options", Arg::object()}}).ok);
  EXPECT_EQ(call("confirm_typed_import", {{"path", path}}).value, true);
  ASSERT_EQ(host.questions.size(), 2u);
  // The path goes into the question exactly as typed; the box shows it as text.
  EXPECT_EQ(host.questions[1].message, "Import from this file?\n\n" + path);
  EXPECT_EQ(host.questions[1].ok, "Import");
  EXPECT_EQ(preview(path)["preview"]["rows"], 1);
  EXPECT_EQ(call("confirm_typed_import", {{"path", folder.path().string()}}).value, false);  // no answer left
  EXPECT_EQ(host.questions[2].message, "Import the Approach files in this folder?\n\n" + folder.path().string());
}

TEST_F(ImportCommands, AFolderOfApproachFilesGrantsItsTablesOnly) {
  std::filesystem::create_directory(folder / "set");
  const std::string orders = (folder / "set" / "ORDERS.DBF").string();
  std::ofstream(orders, std::ios::binary) << "x";
  std::ofstream(folder / "set" / "ORDERS.DBT", std::ios::binary) << "y";
  std::ofstream(folder / "set" / "notes.txt", std::ios::binary) << "z";
  const std::string set = (folder / "set").string();

  host.question_answers = {true};
  const ReadReply typed = call("confirm_typed_import", {{"path", set}});
  ASSERT_TRUE(typed.ok) << typed.text;
  EXPECT_EQ(
      typed.text,
      R"({"folder":")" + set + R"(","tables":[{"path":")" + orders +
          R"(","name":"ORDERS.DBF","memo":"ORDERS.DBT","size":1}],"left_out":[{"reason":"other","files":["notes.txt"]}],"folders":[]})");
  // The table is granted; the folder's other files are not.
  EXPECT_FALSE(
      call("preview_import", {{"path", (folder / "set" / "notes.txt").string()}, {"options", Arg::object()}}).ok);
  const ReadReply table = call("preview_import", {{"path", orders}, {"options", Arg::object()}});
  EXPECT_NE(table.text.find("could not be read"), std::string::npos) << table.text;  // granted, but no real table

  host.dialog_answers.push_back(std::filesystem::path(set));
  const ReadReply chosen = call("choose_import_folder");
  ASSERT_TRUE(chosen.ok) << chosen.text;
  EXPECT_EQ(chosen.value["tables"][0]["name"], "ORDERS.DBF");
  EXPECT_EQ(host.dialogs.back().kind, DialogKind::folder);
  EXPECT_EQ(call("choose_import_folder").value, nullptr);  // cancelled

  host.dialog_answers.push_back(folder / "gone");
  const ReadReply gone = call("choose_import_folder");
  EXPECT_FALSE(gone.ok);
  EXPECT_NE(gone.text.find(R"("key":"import.folderUnreadable")"), std::string::npos) << gone.text;
}

TEST_F(ImportCommands, CheckAndRunNeedAnOpenDatabase) {
  const std::string path = choose(write("a.csv", "Name\nAnn\n"));
  const Read plan = preview(path)["plan"];
  const ReadReply check = call("check_import", {{"path", path}, {"options", Arg::object()}, {"plan", plan}});
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.text, R"({"error":"invalid","data":{"message":"no database is open","said":null}})");
  const auto lines = layer.journal_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "import check of a.csv failed: no database is open");
  const ReadReply no_plan =
      call("run_import", {{"path", path}, {"options", Arg::object()}, {"plan", {{"fields", Arg::list()}}}});
  EXPECT_FALSE(no_plan.ok);
  EXPECT_EQ(no_plan.value, "invalid args `plan` for command `run_import`: missing field `table_name`");
}

TEST_F(ImportCommands, ARunHoldsItsWindowButNotTheOthers) {
  layer.grant_write((folder / "Shop.vlk").string());  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", (folder / "Shop.vlk").string()}, {"displayName", "Shop"}}).ok);
  layer.desk_for_window("window-2");
  layer.grant_write((folder / "Books.vlk").string());  // as if the save dialog had chosen it
  ASSERT_TRUE(
      call("create_database", {{"path", (folder / "Books.vlk").string()}, {"displayName", "Books"}}, "window-2").ok);
  const std::string path = choose(write("Customers.csv", "No;Name;Town\n1;Ann;Leeds\n2;Bob;York\n"));
  const Read plan = preview(path)["plan"];
  const Arg args = {{"path", path}, {"options", Arg::object()}, {"plan", plan}};
  ASSERT_TRUE(call("check_import", args).ok);

  {
    std::scoped_lock hold(gate->lock);
    gate->open = false;
  }
  std::promise<Reply> ran;
  bridge.invoke_text("main", "run_import", args.text(), [&](Reply r) { ran.set_value(std::move(r)); });
  {
    std::unique_lock hold(gate->lock);
    gate->changed.wait(hold, [&] { return gate->reached; });
  }
  // While the import waits inside its run, another window is still answered.
  std::promise<Reply> pinged;
  bridge.invoke_text("window-2", "execute", R"({"command":{"command":"ping","args":{"token":"t"}}})",
                     [&](Reply r) { pinged.set_value(std::move(r)); });
  const ReadReply pong = read_reply(pinged.get_future().get());
  EXPECT_TRUE(pong.ok) << pong.text;
  {
    std::scoped_lock hold(gate->lock);
    gate->open = true;
  }
  gate->changed.notify_all();
  const ReadReply outcome = read_reply(ran.get_future().get());
  ASSERT_TRUE(outcome.ok) << outcome.text;
  const Read done = outcome.value;
  EXPECT_EQ(done["table"], "Customers");
  EXPECT_EQ(done["rows_imported"], 2);
  bridge.join();
}

}  // namespace import_commands_test
}  // namespace velk::shell
