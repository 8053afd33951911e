// A restore staged at the host, on a database that has lived: from the moment the staging begins a
// desk's change is refused in words and nothing of it is written, the desks hear of it in their news
// (a desk of an earlier release is sent nothing it cannot read), and a cancelled or failed staging lets
// them change again; on an ordinary day the same requests go through.
#include <fmt/format.h>

#include "core/compat/desk_version.hpp"
#include "core/engine/desk_request.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/engine/desks/restore_waiting.hpp"
#include "core/protocol/command_json.hpp"

namespace velk::core::engine {
namespace restore_waiting_test {

namespace t = velk::core::testing;

struct RestoreWaitingAtHost : LivedInFixture {
  AdasDesk ada;

  void SetUp() override {
    LivedInFixture::SetUp();
    ada = adas_desk(*engine);
  }

  // A request of Ada Admin's desk, as the sharing host hands it to the engine.
  Answer desk(std::string_view request, DeskVersion version = own_desk_version()) {
    auto command = command_from_text(request);
    EXPECT_TRUE(command) << request;
    if (!command) return std::unexpected(CommandError::internal("unreadable"));
    const DeskAtWork at_work{t::admin_caller, ada.device, ada.account_made, version};
    return handle_desk_request(*engine, at_work, *command, request, [](std::string_view) {}).answer;
  }

  std::string name_of(std::int64_t id) {
    return engine->database.connection.first_text(fmt::format("SELECT name FROM t_people WHERE \"_id\" = {}", id))
        .value()
        .value_or("");
  }
  std::int64_t version_of(std::int64_t id) {
    return engine->database.connection
        .first_int64(fmt::format("SELECT \"_version\" FROM t_people WHERE \"_id\" = {}", id))
        .value()
        .value_or(-1);
  }
  std::string rename(std::int64_t id, std::string_view name) {
    return fmt::format(
        R"({{"command":"commit_edit","args":{{"table":"t_people","edits":[{{"edit":"update","id":{},"version":{},)"
        R"("values":{{"name":{{"type":"text","value":"{}"}}}}}}]}}}})",
        id, version_of(id), name);
  }
  std::vector<Notice> news(std::uint64_t seen, DeskVersion version = own_desk_version()) {
    Answer a = desk(fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})", seen), version);
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return a ? t::data_of<ResponseKind::news>(*a).notices : std::vector<Notice>{};
  }
  DatabaseInfo info() {
    Answer a = desk(R"({"command":"describe_database"})");
    EXPECT_TRUE(a);
    return a ? t::data_of<ResponseKind::database>(*a) : DatabaseInfo{};
  }
};

TEST_F(RestoreWaitingAtHost, ADeskChangesOnAnOrdinaryDay) {
  const Answer saved = desk(rename(1, "Ann Ordinary"));
  ASSERT_TRUE(saved) << command_error_text(saved.error());
  EXPECT_EQ(name_of(1), "Ann Ordinary");
  EXPECT_TRUE(desk(R"({"command":"lock_record","args":{"table":"t_people","id":1}})"));
  EXPECT_EQ(info().restore_waiting, std::nullopt);
  EXPECT_EQ(info().restored_to, std::nullopt);
}

TEST_F(RestoreWaitingAtHost, AStagedRestoreRefusesADesksChangeInWordsAndWritesNothing) {
  const std::uint64_t seen = engine->latest_notice_number();
  const auto before = hold_for_staging(*engine);
  EXPECT_EQ(before, std::nullopt);
  // While the staging writes its files the refusal cannot name the moment yet, and nobody is told.
  const Answer during = desk(rename(1, "Ann During"));
  EXPECT_EQ(t::said_key(during), "backup.restoreWaitingNoMoment");
  EXPECT_EQ(engine->latest_notice_number(), seen);
  staging_ended(*engine, before, std::string("2026-03-02 09:30:00"));

  const std::int64_t version = version_of(1);
  for (const std::string& request : {
           rename(1, "Ann Lost"),
           std::string(R"({"command":"commit_edit","args":{"table":"t_people","edits":[{"edit":"insert",)"
                       R"("values":{"name":{"type":"text","value":"Nobody"}}}]}})"),
           std::string(R"({"command":"lock_record","args":{"table":"t_people","id":2}})"),
           std::string(R"({"command":"rename_database","args":{"display_name":"Elsewhere"}})"),
       }) {
    const Answer refused = desk(request);
    ASSERT_FALSE(refused) << request;
    const Said* said = error_said(refused.error());
    ASSERT_NE(said, nullptr) << request;
    EXPECT_EQ(said->key, "backup.restoreWaiting") << request;
    EXPECT_EQ(said->params, (std::map<std::string, std::string>{{"moment", "2026-03-02 09:30:00"}}));
  }
  EXPECT_EQ(name_of(1), "Ann");
  EXPECT_EQ(version_of(1), version);
  EXPECT_EQ(engine->database.connection.first_int64("SELECT count(*) FROM t_people WHERE name = 'Nobody'").value(), 0);

  // Looking goes on, and so does giving a lock back.
  EXPECT_TRUE(
      desk(R"({"command":"query_rows","args":{"table":"t_people","sort":[],"offset":0,"limit":5,"find":null}})"));
  EXPECT_TRUE(desk(R"({"command":"unlock_record","args":{"table":"t_people","id":1}})"));
  EXPECT_EQ(info().restore_waiting, "2026-03-02 09:30:00");
  EXPECT_EQ(news(seen), (std::vector<Notice>{notice::RestoreWaiting{"2026-03-02 09:30:00"}}));
  // A desk of an earlier release would refuse the whole news over a kind it does not know: 1.7.5
  // is the release, which announces the version that builds before the restore's notices did.
  EXPECT_EQ(news(seen, compat::versions::v1_7_5), std::vector<Notice>{});
  EXPECT_EQ(news(seen, compat::versions::v1_7_4), std::vector<Notice>{});

  // The host's own person staged it knowing what goes: the window's change is not refused.
  EXPECT_TRUE(run(t::full_caller, *command_from_text(rename(2, "Bob Here"))));
  EXPECT_EQ(name_of(2), "Bob Here");
}

TEST_F(RestoreWaitingAtHost, ACancelledOrFailedStagingLetsTheDesksChangeAgain) {
  // A staging that failed leaves nothing waiting and tells nobody.
  const std::uint64_t seen = engine->latest_notice_number();
  const auto before = hold_for_staging(*engine);
  staging_ended(*engine, before, std::nullopt);
  EXPECT_EQ(engine->latest_notice_number(), seen);
  ASSERT_TRUE(desk(rename(1, "Ann After A Failure")));
  const std::uint64_t saved = engine->latest_notice_number();

  // Staged, staged again with the same backup (told once), then cancelled.
  staging_ended(*engine, hold_for_staging(*engine), std::string("2026-03-02 09:30:00"));
  staging_ended(*engine, hold_for_staging(*engine), std::string("2026-03-02 09:30:00"));
  // A failure of a second staging leaves the first one waiting.
  staging_ended(*engine, hold_for_staging(*engine), std::nullopt);
  EXPECT_EQ(t::said_key(desk(rename(1, "Ann Refused"))), "backup.restoreWaiting");
  note_restore_withdrawn(*engine);
  note_restore_withdrawn(*engine);
  EXPECT_EQ(news(saved),
            (std::vector<Notice>{notice::RestoreWaiting{"2026-03-02 09:30:00"}, notice::RestoreWithdrawn{}}));
  ASSERT_TRUE(desk(rename(1, "Ann Kept")));
  EXPECT_EQ(name_of(1), "Ann Kept");
  EXPECT_EQ(info().restore_waiting, std::nullopt);
  for (const std::string& answer : designs_at_work(*engine, lived))
    EXPECT_FALSE(answer.starts_with(R"({"error")")) << answer;
}

}  // namespace restore_waiting_test
}  // namespace velk::core::engine
