// A window's desk over core's engine: opening and creating, the engine road, display names.
#include "app/desk/desk.hpp"

#include <gtest/gtest.h>

#include "app/desk/desk_testing.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/schema/tables/database_args.hpp"

namespace velk::app {
namespace desk_test {

using testing::said_key;

class DeskTest : public ::testing::Test, protected testing::DeskLayer {
 protected:
  std::shared_ptr<Desk> desk = windows.desk_for_window("main");
  std::filesystem::path shop = folder / "Shop.vlk";

  void SetUp() override { ASSERT_TRUE(desk->create(shop, "  Shop ")); }
  static core::protocol::Command rename(std::string name) {
    return core::protocol::Command::make<core::protocol::kinds::rename_database>({std::move(name)});
  }
};

TEST(DeskNothingOpen, RefusesEveryRequestWithoutAJournalLine) {
  testing::DeskLayer layer;
  auto desk = layer.windows.desk_for_window("main");
  auto answer = desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::ping>());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), core::value::CommandError::invalid("no database is open"));
  EXPECT_TRUE(layer.journal->empty());
  EXPECT_EQ(desk->latest_notice_number(), std::nullopt);
  EXPECT_EQ(desk->open_report(), std::nullopt);
}

TEST_F(DeskTest, CreatesUnderTheTrimmedNameAndJournalsIt) {
  auto report = desk->open_report();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->display_name, "Shop");
  EXPECT_TRUE(report->created);
  EXPECT_EQ(report->database, shop);
  EXPECT_EQ(journal->back(), "opened " + shop.string() + " (Shop, format 19), made now");
  EXPECT_TRUE(desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::ping>()));
  EXPECT_TRUE(desk->holds_database(folder / "." / "Shop.vlk"));
  EXPECT_EQ(desk->own_database(), shop);
}

TEST_F(DeskTest, RefusesToCreateOverAFileOrWithoutAName) {
  std::filesystem::create_directory(folder / "Sub");
  for (const auto& taken : {shop, folder / "Sub"}) {
    auto refused = desk->create(taken, "");  // the file check comes before the name check
    ASSERT_FALSE(refused);
    EXPECT_EQ(window_error_text(refused.error()),
              "there is already a file at " + taken.string() + " — open it instead, or choose another name");
    const core::value::CommandError reply = open_error_reply(refused.error());
    const auto& invalid = std::get<core::value::command_error::Invalid>(reply.kind);
    EXPECT_EQ(invalid.said, (core::value::Said{"file.exists", {{"path", taken.string()}}}));
  }
  auto nameless = desk->create(folder / "New.vlk", " \t ");
  ASSERT_FALSE(nameless);
  EXPECT_EQ(window_error_text(nameless.error()), "a database needs a name");
  EXPECT_EQ(said_key(nameless.error()), "schema.databaseNeedsName");
  EXPECT_FALSE(std::filesystem::exists(folder / "New.vlk"));
  EXPECT_TRUE(desk->holds_database(shop));  // the window keeps what it had
}

TEST_F(DeskTest, AFileThatAsksToBeSharedStillOpensWhenSharingCannotStart) {
  EXPECT_FALSE(desk->open_report()->shared_at_open) << "a file that does not ask is not shared";
  ASSERT_TRUE(
      desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::set_share_on_open>({true})));

  auto refused = desk->open({shop, std::nullopt});
  ASSERT_TRUE(refused) << window_error_text(refused.error());
  ASSERT_TRUE(refused->shared_at_open);
  EXPECT_EQ(refused->shared_at_open->address, std::nullopt);
  EXPECT_EQ(refused->shared_at_open->refused,
            core::value::CommandError::invalid("sharing over the network is not part of this program yet"));
  EXPECT_EQ(journal->back(),
            "sharing did not start as the file asks: sharing over the network is not part of this program yet");
  EXPECT_EQ(
      errors->back(),
      "Velkora: sharing did not start as the file asks: sharing over the network is not part of this program yet");
  EXPECT_TRUE(desk->has_database_open());
  EXPECT_EQ(desk->open_report()->shared_at_open, refused->shared_at_open);

  services->start_sharing = [](Desk&) -> velk::Expected<std::string, std::string> { return "192.168.1.20:5151"; };
  auto shared = desk->open({shop, std::nullopt});
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->shared_at_open, (SharedAtOpen{"192.168.1.20:5151", std::nullopt}));
}

TEST_F(DeskTest, ReopeningTheSameFileMakesANewRecord) {
  auto again = desk->open({shop, std::nullopt});
  ASSERT_TRUE(again) << window_error_text(again.error());
  EXPECT_FALSE(again->created);
  EXPECT_EQ(journal->back(), "opened " + shop.string() + " (Shop, format 19)");

  // Deleted meanwhile: refused, and the window keeps its database.
  std::filesystem::remove(shop);
  auto gone = desk->open({shop, std::nullopt});
  ASSERT_FALSE(gone);
  EXPECT_EQ(window_error_text(gone.error()), "there is no database at " + shop.string());
  EXPECT_EQ(said_key(gone.error()), "file.noDatabaseAt");
  EXPECT_TRUE(desk->has_database_open());
}

TEST_F(DeskTest, AFailedOpenOfAnotherFileKeepsTheDatabase) {
  auto missing = desk->open({folder / "Nope.vlk", std::nullopt});
  ASSERT_FALSE(missing);
  EXPECT_EQ(journal->back(), "could not open " + (folder / "Nope.vlk").string() + ": there is no database at " +
                                 (folder / "Nope.vlk").string());
  std::filesystem::create_directory(folder / "Dir");
  auto dir = desk->open({folder / "Dir", std::nullopt});
  ASSERT_FALSE(dir);
  EXPECT_NE(window_error_text(dir.error()).find("it is a folder, not a file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "Dir.lock"));
  EXPECT_TRUE(desk->holds_database(shop));
}

TEST_F(DeskTest, KeepsTheDisplayNameFromRenamesAndAnswers) {
  desk->record_data_folder(folder.path());
  ASSERT_TRUE(desk->run_window_command(rename("  Books  ")));
  EXPECT_EQ(desk->open_report()->display_name, "Books");
  auto recent = desk->recent_databases();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].display_name, "Books");

  auto refused = desk->run_window_command(rename("   "));
  ASSERT_FALSE(refused);
  EXPECT_EQ(journal->back(), "refused: " + core::value::command_error_text(refused.error()));
  EXPECT_EQ(desk->open_report()->display_name, "Books");

  auto info = desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::describe_database>());
  ASSERT_TRUE(info);
  EXPECT_EQ(desk->open_report()->display_name, "Books");
}

TEST_F(DeskTest, TheNoticeNumberMovesWithChanges) {
  const auto before = desk->latest_notice_number();
  ASSERT_TRUE(before);
  ASSERT_TRUE(desk->run_window_command(rename("Other")));
  EXPECT_GT(*desk->latest_notice_number(), *before);
}

TEST_F(DeskTest, ClosingLeavesTheLockFileAndDeletesThePresence) {
  // A database that was shared once has its ".host" folder, so a presence note is written.
  const std::filesystem::path other = folder / "Shared.vlk";
  ASSERT_TRUE(desk->create(other, "Shared"));
  std::filesystem::create_directory(host_folder_for(other));
  ASSERT_TRUE(desk->open({other, std::nullopt}));  // reopened: claimed afresh
  ASSERT_TRUE(read_presence(other));
  EXPECT_EQ(read_presence(other)->person, "ann");
  windows.remove_window("main");
  desk.reset();
  EXPECT_FALSE(std::filesystem::exists(presence_file_for(other)));
  EXPECT_TRUE(std::filesystem::exists(lock_file_for(other)));
}

}  // namespace desk_test
}  // namespace velk::app
