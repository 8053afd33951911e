// The backup and restore commands through the command bridge, on a real database and its backups.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/db/test_folder.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/recording_window_host.hpp"

namespace velk::shell {
namespace {

class BackupCommands : public ::testing::Test {
 protected:
  core::testing::TestFolder folder;
  AppContext context = generate_context();
  AppWindowLayer layer{"1.7.5"};
  RecordingWindowHost host;
  Shell shell{context, layer, host, [](std::string_view) {}};
  CommandBridge bridge{shell};
  std::string shop = (folder / "Shop.vlk").string();

  Reply call(std::string_view name, const Json& args = Json::object()) { return bridge.call("main", name, args); }

  // The first snapshot is the backup thread's; the test waits for it rather than for a time.
  Json first_status() {
    for (int i = 0; i < 600; ++i) {
      const Reply status = call("backup_status");
      EXPECT_TRUE(status.ok);
      if (status.value.is_object() && status.value["snapshots"] == 1) return status.value;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no snapshot was taken";
    return nullptr;
  }
};

TEST_F(BackupCommands, WithNothingOpenEachStepSaysSo) {
  for (const char* name : {"backup_status", "restore_points", "cancel_restore"}) {
    const Reply reply = call(name);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.value, "no database is open") << name;
  }
  EXPECT_EQ(call("stage_restore", {{"stamp", "20260101-000000"}}).value, "no database is open");
}

TEST_F(BackupCommands, ADatabaseIsBackedUpListedStagedAndRestoredAtTheNextOpening) {
  const Reply created = call("create_database", {{"path", shop}, {"displayName", "Shop"}});
  ASSERT_TRUE(created.ok) << page_json_text(created.value);
  EXPECT_EQ(created.value["backups_running"], true);
  const Json status = first_status();
  ASSERT_TRUE(status.is_object());
  EXPECT_EQ(status["failures"], 0);
  EXPECT_EQ(status["remote"], nullptr);
  EXPECT_EQ(status["same_disk_as_database"], true);
  const Reply report = call("diagnostics_report", Json::object());
  ASSERT_TRUE(report.ok) << page_json_text(report.value);
  EXPECT_NE(page_json_text(report.value).find("Backups: 1 kept, latest "), std::string::npos);

  const Reply points = call("restore_points");
  ASSERT_TRUE(points.ok) << page_json_text(points.value);
  ASSERT_EQ(points.value["points"].size(), 1u);
  const std::string stamp = points.value["points"][0]["stamp"].get<std::string>();
  EXPECT_EQ(points.value["pending"], nullptr);

  const Reply examined = call("examine_restore_point", {{"stamp", stamp}});
  ASSERT_TRUE(examined.ok) << page_json_text(examined.value);
  EXPECT_EQ(examined.value["can_restore"], true);
  EXPECT_EQ(examined.value["report"]["database_name"], "Shop");

  const Reply unknown = call("examine_restore_point", {{"stamp", "19990101-000000"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "there is no backup stamped 19990101-000000 to restore from");

  const Reply staged = call("stage_restore", {{"stamp", stamp}});
  ASSERT_TRUE(staged.ok) << page_json_text(staged.value);
  EXPECT_EQ(call("restore_points").value["pending"], staged.value);

  const Reply reopened = call("open_database", {{"path", shop}, {"createAs", nullptr}});
  ASSERT_TRUE(reopened.ok) << page_json_text(reopened.value);
  ASSERT_TRUE(reopened.value["restore"].is_object());
  EXPECT_EQ(reopened.value["restore"]["previous_database"], staged.value["replaced"]);
  EXPECT_TRUE(std::filesystem::exists(staged.value["replaced"].get<std::string>()));
  EXPECT_EQ(call("restore_points").value["pending"], nullptr);
}

TEST_F(BackupCommands, CancellingRemovesTheStagedCopy) {
  ASSERT_TRUE(call("create_database", {{"path", shop}, {"displayName", "Shop"}}).ok);
  ASSERT_TRUE(first_status().is_object());
  const std::string stamp = call("restore_points").value["points"][0]["stamp"].get<std::string>();
  const Reply staged = call("stage_restore", {{"stamp", stamp}});
  ASSERT_TRUE(staged.ok);
  const Reply cancelled = call("cancel_restore");
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.value, nullptr);
  EXPECT_FALSE(std::filesystem::exists(staged.value["pending"].get<std::string>()));
}

}  // namespace
}  // namespace velk::shell
