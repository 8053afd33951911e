// Opening and creating a database for a window, with a fake engine behind the factory.
#include "app/opening/open_in_window.hpp"
#include "app/opening/opening_testing.hpp"

#include <gtest/gtest.h>

#include "app/app_data/app_data_file.hpp"
#include "app/opening/restore_exchange.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::app {
namespace open_in_window_test {

using core::testing::TestFolder;

using testing::ann;
using testing::key_of;

class FakeEngine : public WindowEngine {
 public:
  explicit FakeEngine(core::db::Database db) : db_(std::move(db)) {}
  core::engine::Answer run(const core::access::Caller&, const core::protocol::Command&) override {
    return std::unexpected(core::value::CommandError::internal("not here"));
  }
  std::int32_t format_version() override { return 19; }
  std::uint64_t latest_notice() override { return 0; }
  std::optional<std::string> stored_display_name() override { return std::nullopt; }

 private:
  core::db::Database db_;
};

EngineFactory fake_factory() {
  return [](core::db::Database db) -> velk::Expected<std::unique_ptr<WindowEngine>, core::value::CoreError> {
    return std::make_unique<FakeEngine>(std::move(db));
  };
}

std::string marker_text(const PendingRestore& marker) {
  std::string text;
  EXPECT_TRUE(json::write_text(marker, text).has_value());
  return text;
}

TEST(OpenInWindow, CreatesInMissingFoldersAndReopens) {
  TestFolder folder;
  std::filesystem::path db = folder / "a" / "b" / "Shop.vlk";
  {
    auto created = open_in_window({db, "Shop"}, ann, fake_factory());
    ASSERT_TRUE(created.has_value()) << window_error_text(created.error());
    EXPECT_TRUE(created->report.created);
    EXPECT_EQ(created->report.display_name, "Shop");
    EXPECT_TRUE(created->report.database_id.has_value());
    EXPECT_EQ(created->report.backups, folder / "a" / "b" / "Shop Backups");
  }
  auto opened = open_in_window({db, std::nullopt}, ann, fake_factory());
  ASSERT_TRUE(opened.has_value()) << window_error_text(opened.error());
  EXPECT_FALSE(opened->report.created);
  EXPECT_EQ(opened->report.display_name, "Shop");
}

TEST(OpenInWindow, ASecondWindowOnTheSameFileIsRefused) {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  auto first = open_in_window({db, "Shop"}, ann, fake_factory());
  ASSERT_TRUE(first.has_value());
  auto second = open_in_window({db, std::nullopt}, ann, fake_factory());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(key_of(second.error()), "file.alreadyOpen");
}

TEST(OpenInWindow, RefusalsOfFilesThatAreNoDatabase) {
  TestFolder folder;
  auto missing = open_in_window({folder / "none.vlk", std::nullopt}, ann, fake_factory());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(key_of(missing.error()), "file.noDatabaseAt");
  EXPECT_EQ(window_error_text(missing.error()), "there is no database at " + (folder / "none.vlk").string());
  EXPECT_FALSE(std::filesystem::exists(folder / "none.vlk.lock")) << "nothing is made for a missing file";

  std::filesystem::create_directory(folder / "dir.vlk");
  auto dir = open_in_window({folder / "dir.vlk", std::nullopt}, ann, fake_factory());
  ASSERT_FALSE(dir.has_value());
  EXPECT_NE(window_error_text(dir.error()).find("it is a folder, not a file"), std::string::npos);

  ASSERT_TRUE(replace_app_data_file(folder / "text.vlk", "tmp", "hello, not a database").has_value());
  auto text = open_in_window({folder / "text.vlk", std::nullopt}, ann, fake_factory());
  ASSERT_FALSE(text.has_value());
  EXPECT_TRUE(std::holds_alternative<window_error::Database>(text.error()));
  // The refused open gave the claim up again.
  EXPECT_TRUE(claim_database(folder / "text.vlk", ann).has_value());
}

TEST(OpenInWindow, AFailingEngineGivesTheClaimUp) {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  auto failing = [](core::db::Database) -> velk::Expected<std::unique_ptr<WindowEngine>, core::value::CoreError> {
    return std::unexpected(core::value::CoreError::invalid("no engine"));
  };
  auto opened = open_in_window({db, "Shop"}, ann, failing);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(window_error_text(opened.error()), "no engine");
  EXPECT_TRUE(claim_database(db, ann).has_value());
}

TEST(RestoreMarker, AStagedCopyTakesThePlaceOfTheDatabase) {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  std::filesystem::path copy = folder / "Copy.vlk";
  ASSERT_TRUE(open_in_window({db, "Shop"}, ann, fake_factory()).has_value());
  ASSERT_TRUE(open_in_window({copy, "Copy"}, ann, fake_factory()).has_value());
  std::filesystem::path pending = folder / "Shop.vlk.restore-pending";
  std::filesystem::rename(copy, pending);
  PendingRestore marker{pending, folder / "Shop.vlk.replaced-100", folder / "point.vlk", "2026-01-01 10:00:00"};
  ASSERT_TRUE(replace_app_data_file(restore_marker_path(db), "tmp", marker_text(marker)).has_value());

  auto opened = open_in_window({db, std::nullopt}, ann, fake_factory());
  ASSERT_TRUE(opened.has_value()) << window_error_text(opened.error());
  ASSERT_TRUE(opened->report.restore.has_value());
  EXPECT_EQ(opened->report.restore->restored_from, folder / "point.vlk");
  EXPECT_EQ(opened->report.restore->previous_database, folder / "Shop.vlk.replaced-100");
  EXPECT_EQ(opened->report.display_name, "Copy");
  EXPECT_FALSE(std::filesystem::exists(restore_marker_path(db)));
}

TEST(RestoreMarker, AMissingStagedCopyLeavesTheDatabaseAsItWas) {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  ASSERT_TRUE(open_in_window({db, "Shop"}, ann, fake_factory()).has_value());
  PendingRestore marker{folder / "gone", folder / "Shop.vlk.replaced-1", folder / "p", "x"};
  ASSERT_TRUE(replace_app_data_file(restore_marker_path(db), "tmp", marker_text(marker)).has_value());
  auto opened = open_in_window({db, std::nullopt}, ann, fake_factory());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(window_error_text(opened.error()),
            "the restore could not be completed and " + db.string() + " has been left as it was");
  EXPECT_TRUE(std::filesystem::exists(db));
  EXPECT_FALSE(std::filesystem::exists(restore_marker_path(db)));
  EXPECT_TRUE(open_in_window({db, std::nullopt}, ann, fake_factory()).has_value());
}

TEST(RestoreMarker, AMalformedMarkerIsNoMarker) {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  ASSERT_TRUE(replace_app_data_file(restore_marker_path(db), "tmp", "{\"pending\": 3}").has_value());
  EXPECT_FALSE(read_restore_marker(db).has_value());
  auto created = open_in_window({db, "Shop"}, ann, fake_factory());
  ASSERT_TRUE(created.has_value());
  EXPECT_FALSE(created->report.restore.has_value());
  EXPECT_TRUE(std::filesystem::exists(restore_marker_path(db)));
}

}  // namespace open_in_window_test
}  // namespace velk::app

namespace velk::app {
namespace open_in_window_test {

TEST(OpenInWindow, OffsiteSettingsGiveTheStoreOrTheirErrorAndNeverStopTheOpen) {
  TestFolder folder;
  const std::filesystem::path db = folder / "Shop.vlk";
  ASSERT_TRUE(open_in_window({db, "Shop"}, ann, fake_factory()).has_value());
  std::filesystem::create_directories(folder / "Shop.vlk.host");
  const std::filesystem::path file = folder / "Shop.vlk.host" / "offsite.json";
  ASSERT_TRUE(replace_app_data_file(file, "tmp", R"({"s3":{"bucket":"b","region":"r"}})").has_value());
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto broken = open_in_window({db, std::nullopt}, ann, fake_factory());
  ASSERT_TRUE(broken.has_value());
  EXPECT_NE(broken->report.off_machine_error.value_or("").find("missing field `access_key_id`"), std::string::npos);
  EXPECT_EQ(broken->report.off_machine, std::nullopt);
  EXPECT_EQ(broken->local.backup_settings.store, nullptr);
  broken = std::unexpected(window_error::NothingOpen{});  // gives the claim up

  ASSERT_TRUE(
      replace_app_data_file(
          file, "tmp",
          R"({"s3":{"bucket":"b","region":"eu-west-1"},"access_key_id":"K","secret_access_key":"S","prefix":"p/"})")
          .has_value());
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto attached = open_in_window({db, std::nullopt}, ann, fake_factory());
  ASSERT_TRUE(attached.has_value());
  EXPECT_EQ(attached->report.off_machine, "the bucket 'b' on Amazon S3 in eu-west-1");
  EXPECT_EQ(attached->report.off_machine_error, std::nullopt);
  EXPECT_EQ(attached->local.backup_settings.key_prefix, "p/");
}

}  // namespace open_in_window_test
}  // namespace velk::app
