// One window at a time on a database file: in this process and across processes.
#include "app/opening/database_claim.hpp"
#include "app/opening/opening_testing.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_data/app_data_file.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/json/path_text.hpp"
#include "net/tls/identity.hpp"
#include "net/wire/socket.hpp"

namespace velk::app {
namespace database_claim_test {

using core::testing::TestFolder;

using testing::ann;
using testing::key_of;

TEST(DatabaseClaim, ASecondClaimInThisProcessIsRefusedUntilTheFirstEnds) {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  {
    auto first = claim_database(db, ann);
    ASSERT_TRUE(first.has_value());
    auto second = claim_database(db, ann);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(key_of(second.error()), "file.alreadyOpen");
    EXPECT_EQ(window_error_text(second.error()),
              db.string() +
                  " is already open in Velkora on this computer — in another window, or under someone else's sign-in "
                  "if others use this computer too. Only one window can open a database file: to work in it "
                  "together, have that window press Start sharing on the Sharing screen, then connect to it from here");
    EXPECT_FALSE(std::filesystem::exists(db)) << "claiming never writes the database file";
  }
  EXPECT_TRUE(claim_database(db, ann).has_value());
  EXPECT_TRUE(std::filesystem::exists(lock_file_for(db))) << "the lock file is never deleted";
}

// A file whose name another program made in Latin-1 (B\xfc is "Bü") is claimed as any other, and
// the page is told the path to join at byte for byte.
class DatabaseClaimOfName : public ::testing::TestWithParam<const char*> {};

TEST_P(DatabaseClaimOfName, APresenceNoteNamesTheHolder) {
  TestFolder folder;
  std::filesystem::path db = folder / GetParam();
  std::filesystem::create_directory(host_folder_for(db));
  auto first = claim_database(db, ann);
  ASSERT_TRUE(first.has_value());
  std::optional<Presence> note = read_presence(db);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->person, "ann");
  EXPECT_EQ(note->release, core::db::program_version);

  auto not_shared = claim_database(db, {"bob", std::string(core::db::program_version)});
  ASSERT_FALSE(not_shared.has_value());
  EXPECT_EQ(key_of(not_shared.error()), "here.openNotShared");
  EXPECT_EQ(window_error_text(not_shared.error()),
            "ann has " + db.string() +
                " open on this computer, and it is not shared. Ask ann to press Start sharing on the Sharing screen, "
                "or to close the database. Then open it again here.");

  // Shared here only while the sharing the note names answers, with the certificate beside the file.
  auto identity = net::load_or_create_identity(db);
  ASSERT_TRUE(identity);
  auto listener = net::listen_on(*net::parse_socket_address("127.0.0.1:0"));
  ASSERT_TRUE(listener);
  const std::uint16_t port = net::local_of(*listener)->port();
  struct Case {
    HereShare share;
    std::string key;
  };
  const Case cases[] = {
      {{port, identity->fingerprint, "s1"}, "here.sharedHere"},
      {{port, std::string(64, 'a'), "s1"}, "here.openNotShared"},
  };
  for (const Case& c : cases) {
    note->sharing = c.share;
    ASSERT_TRUE(net::write_private_file(presence_file_for(db), json::to_text(*note)));
    auto refused = claim_database(db, {"bob", std::string(core::db::program_version)});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(key_of(refused.error()), c.key);
    EXPECT_EQ(std::holds_alternative<window_error::SharedHere>(refused.error()), c.key == "here.sharedHere");
    if (const auto* here = std::get_if<window_error::SharedHere>(&refused.error()))
      EXPECT_EQ(here->said.params.at("path"), core::json::path_text(db.native()));
  }
  *listener = net::Socket{};  // nothing answers at the port now
  note->sharing = HereShare{port, identity->fingerprint, "s1"};
  ASSERT_TRUE(net::write_private_file(presence_file_for(db), json::to_text(*note)));
  auto stale = claim_database(db, {"bob", std::string(core::db::program_version)});
  ASSERT_FALSE(stale);
  EXPECT_EQ(key_of(stale.error()), "here.openNotShared");

  first = std::unexpected(WindowError{window_error::NothingOpen{}});
  EXPECT_FALSE(std::filesystem::exists(presence_file_for(db))) << "giving up the claim removes the note";
}

INSTANTIATE_TEST_SUITE_P(Names, DatabaseClaimOfName, ::testing::Values("Shop.vlk", "B\xfcro.vlk"),
                         [](const auto& info) { return info.index == 0 ? "Utf8" : "Latin1"; });

TEST(DatabaseClaim, AnotherProcessIsKeptOut) {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  auto mine = claim_database(db, ann);
  ASSERT_TRUE(mine.has_value());
  auto child_claims = [&db]() {
    pid_t pid = ::fork();
    if (pid == 0) _exit(claim_database(db, ann).has_value() ? 0 : 3);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(child_claims(), 3);
  mine = std::unexpected(WindowError{window_error::NothingOpen{}});
  EXPECT_EQ(child_claims(), 0);
}

TEST(DatabaseClaim, ALockFileThatCannotBeMadeIsAnIoError) {
  TestFolder folder;
  std::filesystem::path blocker = folder / "file";
  ASSERT_TRUE(replace_app_data_file(blocker, "tmp", "x").has_value());
  auto claim = claim_database(blocker / "Shop.vlk", ann);
  ASSERT_FALSE(claim.has_value());
  EXPECT_TRUE(std::holds_alternative<window_error::Io>(claim.error()));
}

}  // namespace database_claim_test
}  // namespace velk::app
