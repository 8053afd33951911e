// The backup and restore commands through the command bridge, on a real database and its backups.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/backup/backup_settings.hpp"
#include "core/backup/backup_testing.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/json/path_text.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/calls/reply_testing.hpp"
#include "shell/bridge/shell_at_work_testing.hpp"

namespace velk::shell {
namespace backup_commands_test {

using testing::Arg;
using testing::Read;
using testing::ReadReply;

class BackupCommands : public testing::ShellAtWork {
 protected:
  std::string shop = (folder / "Shop.vlk").string();

  // The first snapshot is the backup thread's; the test waits for it rather than for a time.
  Read first_status() {
    for (int i = 0; i < 600; ++i) {
      const ReadReply status = call("backup_status");
      EXPECT_TRUE(status.ok);
      if (status.value.is_object() && status.value["snapshots"] == 1) return status.value;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no snapshot was taken";
    return Read();
  }

  // What the engine tells every desk of the database: whether a restore waits, and the moment it was
  // put back to at its opening.
  Read described() {
    const ReadReply told = call_text("execute", R"({"command":{"command":"describe_database"}})");
    EXPECT_TRUE(told.ok) << told.text;
    return told.value["data"];
  }
};

struct Named {
  const char* folder;
  const char* file;
};
class BackupsOfAnyName : public BackupCommands, public ::testing::WithParamInterface<Named> {};

TEST_F(BackupCommands, WithNothingOpenEachStepSaysSo) {
  const ReadReply status = call("backup_status");
  EXPECT_TRUE(status.ok) << status.text;
  EXPECT_EQ(status.value, nullptr) << "no backups run, which the page tells as such";
  for (const char* name : {"restore_points", "offsite_restore_points", "cancel_restore"}) {
    const ReadReply reply = call(name);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.value, "no database is open") << name;
  }
  EXPECT_EQ(call("stage_restore", {{"stamp", "20260101-000000"}}).value, "no database is open");
}

TEST_P(BackupsOfAnyName, ADatabaseIsBackedUpListedStagedAndRestoredAtTheNextOpening) {
  std::filesystem::create_directories(folder / GetParam().folder);
  const std::filesystem::path file = folder / GetParam().folder / GetParam().file;
  const std::string shown = core::json::path_text(file.native());  // as the page has it
  layer.grant_write(file.native());                                // as if the save dialog had chosen it
  const ReadReply created = call("create_database", {{"path", shown}, {"displayName", "Shop"}});
  ASSERT_TRUE(created.ok) << created.text;
  EXPECT_EQ(created.value["backups_running"], true);
  EXPECT_EQ(created.value["backups"], core::json::path_text(core::backup::backup_folder_for(file).native()));
  const Read status = first_status();
  ASSERT_TRUE(status.is_object());
  EXPECT_EQ(status["failures"], 0);
  EXPECT_EQ(status["remote"], nullptr);
  EXPECT_EQ(status["same_disk_as_database"], true);
  const ReadReply report = call("diagnostics_report", Arg::object());
  ASSERT_TRUE(report.ok) << report.text;
  EXPECT_NE(report.text.find("Backups: 1 kept, latest "), std::string::npos);

  const ReadReply points = call("restore_points");
  ASSERT_TRUE(points.ok) << points.text;
  ASSERT_EQ(points.value["points"].size(), 1u);
  const std::string stamp = points.value["points"][0]["stamp"].str();
  EXPECT_EQ(points.value["pending"], nullptr);
  // Without a store there is nothing kept off this machine to list.
  const ReadReply off = call("offsite_restore_points");
  ASSERT_TRUE(off.ok) << off.text;
  EXPECT_EQ(off.value["points"].size(), 0u);
  EXPECT_EQ(off.value["off_machine"], nullptr);

  const ReadReply examined = call("examine_restore_point", {{"stamp", stamp}});
  ASSERT_TRUE(examined.ok) << examined.text;
  EXPECT_EQ(examined.value["can_restore"], true);
  EXPECT_EQ(examined.value["report"]["database_name"], "Shop");

  const ReadReply unknown = call("examine_restore_point", {{"stamp", "19990101-000000"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "there is no backup stamped 19990101-000000 to restore from");

  // A change after the snapshot, which the restore takes back.
  ASSERT_TRUE(call_text("execute", R"({"command":{"command":"rename_database","args":{"display_name":"Books"}}})").ok);
  const ReadReply staged = call("stage_restore", {{"stamp", stamp}});
  ASSERT_TRUE(staged.ok) << staged.text;
  EXPECT_EQ(call("restore_points").value["pending"], staged.value);

  const ReadReply reopened = call("open_database", {{"path", shown}, {"createAs", nullptr}});
  ASSERT_TRUE(reopened.ok) << reopened.text;
  EXPECT_EQ(reopened.value["display_name"], "Shop");
  ASSERT_TRUE(reopened.value["restore"].is_object());
  EXPECT_EQ(reopened.value["restore"]["previous_database"], staged.value["replaced"]);
  EXPECT_TRUE(std::filesystem::exists(core::json::path_of_text(staged.value["replaced"].str())));
  EXPECT_EQ(call("restore_points").value["pending"], nullptr);
}

// A name another program made in Latin-1, in a folder of such a name, is backed up and restored
// at its own bytes, as a name in UTF-8 is.
INSTANTIATE_TEST_SUITE_P(Names, BackupsOfAnyName,
                         ::testing::Values(Named{".", "Shop.vlk"}, Named{"B\xfcro", "Caf\xe9.vlk"}),
                         [](const auto& info) { return info.index == 0 ? "Utf8" : "Latin1"; });

TEST_F(BackupCommands, CancellingRemovesTheStagedCopy) {
  layer.grant_write(shop);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  ASSERT_TRUE(first_status().is_object());
  const std::string stamp = call("restore_points").value["points"][0]["stamp"].str();
  const ReadReply staged = call("stage_restore", {{"stamp", stamp}});
  ASSERT_TRUE(staged.ok);
  const ReadReply cancelled = call("cancel_restore");
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.value, nullptr);
  EXPECT_FALSE(std::filesystem::exists(staged.value["pending"].str()));
}

// A backups folder carried across from another computer: its snapshot is no restore point of the
// database made again beside it, but is listed apart and written as a new file only where the person
// chose, never over a file that is there, the refusal carrying its key.
TEST_F(BackupCommands, ACarriedFoldersCopiesAreListedApartAndRestoredAsANewFile) {
  core::testing::TestFolder old_computer;
  const std::filesystem::path old_shop = old_computer / "Shop.vlk";
  core::testing::make_shop(old_shop);
  const core::backup::BackupSettings old_settings = core::backup::default_backup_settings(old_shop);
  ASSERT_TRUE(core::backup::take_snapshot(old_shop, old_settings, {}));
  std::filesystem::copy(old_settings.folder, folder / "Shop Backups", std::filesystem::copy_options::recursive);

  layer.grant_write(shop);
  ASSERT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  ASSERT_TRUE(first_status().is_object());
  EXPECT_EQ(call("restore_points").value["points"].size(), 1u) << "its own first snapshot alone";
  const ReadReply others = call("other_copies");
  ASSERT_TRUE(others.ok) << others.text;
  ASSERT_EQ(others.value["copies"].size(), 1u);
  EXPECT_EQ(others.value["this_one_empty"], true);
  const std::string copy = others.value["copies"][0]["on_this_computer"].str();
  ASSERT_TRUE(call("examine_other_copy", {{"copy", copy}}).ok);

  const std::string target = (folder / "Recovered.vlk").string();
  const ReadReply ungranted = call("restore_other_copy_as_new", {{"copy", copy}, {"path", target}});
  EXPECT_FALSE(ungranted.ok);
  EXPECT_FALSE(std::filesystem::exists(target));
  layer.grant_write(target);
  const ReadReply written = call("restore_other_copy_as_new", {{"copy", copy}, {"path", target}});
  ASSERT_TRUE(written.ok) << written.text;
  EXPECT_EQ(written.value, target);
  layer.grant_write(target);
  const ReadReply again = call("restore_other_copy_as_new", {{"copy", copy}, {"path", target}});
  ASSERT_FALSE(again.ok);
  EXPECT_EQ(again.value["data"]["said"]["key"], "backup.newFileThere") << again.text;
}

// The engine serving the desks hears of each staging and cancelling at once, a staging that failed
// changes nothing, and the opening that puts the backup in place keeps the moment it went back to.
TEST_F(BackupCommands, TheDesksEngineHearsOfAStagedRestoreAndOfTheMomentItWentBackTo) {
  layer.grant_write(shop);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  ASSERT_TRUE(first_status().is_object());
  EXPECT_FALSE(described().contains("restore_waiting"));
  EXPECT_FALSE(described().contains("restored_to"));
  const std::string stamp = call("restore_points").value["points"][0]["stamp"].str();

  EXPECT_FALSE(call("stage_restore", {{"stamp", "19990101-000000"}}).ok);
  EXPECT_FALSE(described().contains("restore_waiting"));

  const ReadReply staged = call("stage_restore", {{"stamp", stamp}});
  ASSERT_TRUE(staged.ok) << staged.text;
  ASSERT_FALSE(staged.value["staged_at"].str().empty());
  EXPECT_EQ(described()["restore_waiting"], staged.value["staged_at"]);
  ASSERT_TRUE(call("cancel_restore").ok);
  EXPECT_FALSE(described().contains("restore_waiting"));

  const ReadReply again = call("stage_restore", {{"stamp", stamp}});
  ASSERT_TRUE(again.ok) << again.text;
  const ReadReply reopened = call("open_database", {{"path", shop}, {"createAs", nullptr}});
  ASSERT_TRUE(reopened.ok) << reopened.text;
  ASSERT_TRUE(reopened.value["restore"].is_object());
  const Read after = described();
  EXPECT_FALSE(after.contains("restore_waiting"));
  EXPECT_EQ(after["restored_to"], again.value["staged_at"]);

  // The opening after that is an ordinary one.
  ASSERT_TRUE(call("open_database", {{"path", shop}, {"createAs", nullptr}}).ok);
  EXPECT_FALSE(described().contains("restored_to"));
}

}  // namespace backup_commands_test
}  // namespace velk::shell
