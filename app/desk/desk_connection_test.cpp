// A window working in a database another window shares, over loopback TLS: pairing, connecting,
// requests and news, the registry's refusals, the connection lost, and leaving it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "app/desk/desk_testing.hpp"
#include "app/sharing/host_connection.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/command_json.hpp"
#include "core/value/errors/error_said.hpp"
#include "import/words/import_error.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/discovery/in_namespace_testing.hpp"
#include "net/tls/identity.hpp"

namespace velk::app {
namespace desk_connection_test {

core::protocol::Command page_command(std::string_view text) {
  auto value = core::json::parsed_value_from_text(text);
  EXPECT_TRUE(value) << text;
  auto command = core::protocol::command_from_parsed_value(*value);
  EXPECT_TRUE(command) << text << ": " << command.error().text();
  return *command;
}

std::string said_key(const core::value::CommandError& error) {
  const core::value::Said* said = core::value::error_said(error);
  return said ? said->key : "";
}

template <class Ready>
bool eventually(Ready ready) {
  for (int i = 0; i < 400; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds{25});
  }
  return false;
}

// Window "main" of the host's program shares Shop.vlk with a clerk's account; the desk is a window of
// a second program (its own registry, pairings and journal) with its own database open.
class ConnectedWindow : public ::testing::Test {
 protected:
  testing::DeskLayer hosting;
  testing::DeskLayer desking;
  std::shared_ptr<Desk> host_desk = hosting.windows.desk_for_window("main");
  std::shared_ptr<Desk> desk = desking.windows.desk_for_window("main");
  std::filesystem::path shop = hosting.folder / "Shop.vlk";
  std::filesystem::path own = desking.folder / "Own.vlk";
  NearbyHost host;

  void SetUp() override {
    ASSERT_TRUE(host_desk->create(shop, "Shop"));
    // The clerk may change the design too, so a table can be made from the desk.
    ASSERT_TRUE(host_desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::create_user>(
        {"clerk", "Carl Clerk", core::people::PasswordText("correct horse"), "Administrator"})));
    auto started = host_desk->start_sharing();
    ASSERT_TRUE(started) << sharing_error_text(started.error());
    host.fingerprint = *started->fingerprint;
    host.addresses = {"127.0.0.1:" + std::to_string(testing::sharing_port_of(shop))};
    ASSERT_TRUE(desk->create(own, "Own"));
  }

  std::string code() {
    auto offered = host_desk->begin_pairing();
    EXPECT_TRUE(offered && offered->pairing);
    return offered->pairing->code;
  }

  void pair() {
    auto paired = desk->pair_with_host(host, code());
    ASSERT_TRUE(paired) << sharing_error_text(paired.error());
  }

  velk::Expected<ConnectedHost, SharingError> connect(std::string password = "correct horse") {
    return desking.windows.desk_connect_to_host("main", host, "clerk", core::people::PasswordText(std::move(password)));
  }
};

TEST_F(ConnectedWindow, PairsConnectsRunsRequestsAndHearsTheNews) {
  auto paired = desk->pair_with_host(host, code());
  ASSERT_TRUE(paired) << sharing_error_text(paired.error());
  EXPECT_EQ(paired->database, "Shop");
  EXPECT_EQ(paired->fingerprint, host.fingerprint);
  EXPECT_FALSE(paired->remembered) << "a run without a credential store keeps it for the run only";
  const auto known = desk->known_hosts();
  ASSERT_EQ(known.size(), 1u);
  EXPECT_EQ(known[0].fingerprint, host.fingerprint);
  EXPECT_TRUE(known[0].last_connected);
  EXPECT_EQ(core::json::to_text(known).find("device_token"), std::string::npos);
  EXPECT_TRUE(known[0].this_run_only) << "the page is told the pairing lasts until the program closes";
  EXPECT_NE(core::json::to_text(known).find(R"("this_run_only":true)"), std::string::npos);
  KnownHost kept = known[0];
  kept.this_run_only = false;
  EXPECT_EQ(core::json::to_text(kept).find("this_run_only"), std::string::npos)
      << "a kept pairing is written with the members it always had";

  auto connected = connect();
  ASSERT_TRUE(connected) << sharing_error_text(connected.error());
  EXPECT_EQ(connected->database, "Shop");
  EXPECT_EQ(connected->signed_in_as, "Carl Clerk");
  EXPECT_EQ(connected->address, host.addresses[0]);
  EXPECT_FALSE(connected->here);
  EXPECT_EQ(desking.journal->back(),
            "connected to " + connected->server + " at " + connected->address + ": 'Shop', signed in as Carl Clerk");
  EXPECT_EQ(desk->connection_status(), *connected);
  EXPECT_EQ(desk->host_fingerprint(), host.fingerprint);
  EXPECT_FALSE(desk->holds_database(own)) << "the window's own database was let go";
  EXPECT_FALSE(desk->holds_database(shop));
  const auto report = desk->open_report();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->database, "on " + connected->server);
  EXPECT_EQ(report->display_name, "Shop");
  EXPECT_EQ(desk->own_database(), own);
  // The pairing learnt where the host answered and its database's id.
  EXPECT_EQ(desk->known_hosts()[0].address, host.addresses[0]);
  EXPECT_EQ(desk->known_hosts()[0].database_id, connected->database_id);

  // A table made from the desk is the host's; its notice reaches the desk's news number.
  const std::uint64_t before = desk->latest_notice_number().value_or(0);
  auto made = desk->run_window_command(page_command(
      R"({"command":"create_table","args":{"display_name":"Customers","fields":[{"display_name":"Name","field_type":{"kind":"text"}}]}})"));
  ASSERT_TRUE(made) << core::value::command_error_text(made.error());
  EXPECT_TRUE(eventually([&] { return desk->latest_notice_number().value_or(0) > before; }));
  auto tables = host_desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::list_tables>());
  ASSERT_TRUE(tables);
  ASSERT_EQ(tables->data_if<core::protocol::ResponseKind::tables>()->size(), 1u);

  // The clerk's desk is listed by the host; backups stay the host's business.
  const auto listed = host_desk->connected_desks();
  ASSERT_EQ(listed.size(), 1u) << "one desk, though it holds two connections";
  EXPECT_EQ(listed[0].person, "Carl Clerk");
  // The host's diagnostics say that it shares, with how many desks and at the address its sharing screen shows;
  // the code the desk paired with is spent and shown no more.
  EXPECT_FALSE(host_desk->sharing_status().pairing);
  const DeskView seen = host_desk->diagnostics_view();
  ASSERT_TRUE(seen.sharing);
  EXPECT_EQ(seen.sharing->desks, 1u);
  EXPECT_EQ(seen.sharing->address, host_desk->sharing_status().address);
  EXPECT_FALSE(desk->diagnostics_view().sharing) << "the desk shares nothing of its own";
  auto points = desk->restore_points();
  ASSERT_FALSE(points);
  EXPECT_EQ(window_error_text(points.error()), "the database lives on " + connected->server +
                                                   " — backups and restore belong to the machine holding the file");
  EXPECT_FALSE(desk->offsite_restore_points()) << "nor are the copies of its store listed from here";
  const auto backups = desk->backup_status();
  ASSERT_FALSE(backups) << "the backups of a database on another computer are that computer's";
  EXPECT_EQ(window_error_text(backups.error()), window_error_text(points.error()));
  auto share = desk->start_sharing();
  ASSERT_FALSE(share);
  EXPECT_EQ(sharing_error_text(share.error()), "this window is working in a database " + connected->server +
                                                   " is sharing — sharing it on again is that machine's job");

  // Leaving goes back to the window's own database.
  auto back = desking.windows.desk_disconnect("main");
  ASSERT_TRUE(back) << window_error_text(back.error());
  EXPECT_TRUE(desk->holds_database(own));
  EXPECT_FALSE(desk->connection_status());
  EXPECT_EQ(desk->host_fingerprint(), std::nullopt);
  EXPECT_TRUE(eventually([&] { return host_desk->connected_desks().empty(); }));
}

// While the host's window imports into Orders, the desk's write does not slip in between the import's
// commands: it is answered with whose import it waits for, without a journal line for each ask, and
// goes through once the import has ended.
TEST_F(ConnectedWindow, ADeskBehindTheHostsImportIsToldWhoseItIsAndWritesOnceItEnds) {
  auto made = host_desk->run_window_command(page_command(
      R"({"command":"create_table","args":{"display_name":"Orders","fields":[{"display_name":"Item","field_type":{"kind":"text"}}]}})"));
  ASSERT_TRUE(made) << core::value::command_error_text(made.error());
  const auto& orders = *made->data_if<core::protocol::ResponseKind::table>();
  const std::string table = orders.ident;
  const std::string item = orders.fields.at(0).ident;
  const auto file = hosting.folder / "orders.csv";
  constexpr int rows = 20000;
  {
    std::ofstream out(file);
    out << "Item\n";
    for (int i = 0; i < rows; ++i) out << "item " << i << "\n";
  }
  auto options = core::json::from_text<import::ReadOptions>(R"({"has_header":true})");
  auto plan = core::json::from_text<import::ImportPlan>(fmt::format(
      R"({{"table_name":"Orders","fields":[{{"display_name":"Item","field_type":{{"kind":"text"}},"target":"{}"}}],"into":"{}"}})",
      item, table));
  ASSERT_TRUE(options && plan);
  pair();
  ASSERT_TRUE(connect());
  const auto insert = page_command(fmt::format(
      R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{"{}":{{"type":"text","value":"desk"}}}}}}]}}}})",
      table, item));
  const std::size_t journalled = desking.journal->size();

  std::atomic<bool> ended = false;
  import::ImportResult<import::ImportOutcome> outcome;
  std::thread importing([&] {
    outcome = host_desk->run_import(file, *options, *plan);
    ended = true;
  });
  std::optional<core::value::CommandError> told;
  while (!ended && !told) {
    auto answer = desk->run_window_command(insert);
    if (!answer) told = answer.error();
  }
  importing.join();
  ASSERT_TRUE(outcome) << import::import_error_text(outcome.error());
  EXPECT_EQ(outcome->rows_imported, static_cast<std::uint64_t>(rows));
  ASSERT_TRUE(told) << "the import ended before the desk asked during it";
  const auto* said = core::value::error_said(*told);
  ASSERT_NE(said, nullptr) << core::value::command_error_text(*told);
  EXPECT_EQ(said->key, "net.importRunning");
  EXPECT_EQ(said->params.at("holder"), local_caller().name);
  EXPECT_EQ(said->params.at("table"), "Orders");
  EXPECT_EQ(core::value::command_error_text(*told),
            "conflict: Waiting for " + local_caller().name + "'s import into Orders to finish…");
  EXPECT_EQ(desking.journal->size(), journalled) << desking.journal->back();
  // The wait is over with the import: the same write goes through now.
  auto after = desk->run_window_command(insert);
  EXPECT_TRUE(after) << core::value::command_error_text(after.error());
}

TEST_F(ConnectedWindow, ARefusedConnectLeavesTheWindowAsItWas) {
  auto unpaired = connect();
  ASSERT_FALSE(unpaired);
  EXPECT_EQ(sharing_error_text(unpaired.error()),
            "this computer has not paired with that one — pair it first, with the code its screen shows");
  EXPECT_EQ(desking.journal->back(), "could not connect to  as 'clerk': " + sharing_error_text(unpaired.error()));

  pair();
  ASSERT_TRUE(desk->start_sharing());
  auto wrong = connect("wrong horse");
  ASSERT_FALSE(wrong);
  const core::value::CommandError reply = sharing_error_reply(wrong.error());
  EXPECT_EQ(said_key(reply), "signIn.wrongPassword");
  EXPECT_EQ(core::value::command_error_text(reply),
            "invalid request: that name and password do not match an active account");
  EXPECT_TRUE(desk->holds_database(own));
  EXPECT_TRUE(desk->sharing_status().on) << "a failed connect keeps the window's own sharing";
  EXPECT_FALSE(desk->connection_status());

  auto connected = connect();
  ASSERT_TRUE(connected) << sharing_error_text(connected.error());
  EXPECT_FALSE(desk->sharing_status().on) << "working on a host, the window shares nothing of its own";
}

TEST_F(ConnectedWindow, ASecondWindowOfTheHostsProgramIsSentToTheFirst) {
  // The host's program pairs with its own window's host: connecting is refused, naming "main".
  auto second = hosting.windows.desk_for_window("window-2");
  auto paired = second->pair_with_host(host, code());
  ASSERT_TRUE(paired) << sharing_error_text(paired.error());
  auto refused =
      hosting.windows.desk_connect_to_host("window-2", host, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_FALSE(refused);
  const auto* other = std::get_if<sharing_error::OpenElsewhere>(&refused.error());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->label, "main");
  EXPECT_EQ(said_key(sharing_error_reply(refused.error())), "file.openInAnotherWindow");
  EXPECT_EQ(hosting.windows.window_with_host(host.fingerprint, std::nullopt), "main");

  auto closed =
      hosting.windows.desk_connect_to_host("gone", host, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_FALSE(closed);
  EXPECT_EQ(said_key(sharing_error_reply(closed.error())), "file.nothingOpen");
}

TEST_F(ConnectedWindow, AHostThatStopsSharingLeavesALostConnection) {
  pair();
  ASSERT_TRUE(connect());
  host_desk->stop_sharing();
  EXPECT_TRUE(eventually([&] { return !desk->connection_status(); }));
  auto lost = desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::list_tables>());
  ASSERT_FALSE(lost);
  EXPECT_EQ(said_key(lost.error()), "net.connectionLost");
  EXPECT_TRUE(desking.journal->back().starts_with("refused: ")) << desking.journal->back();
  // The window can still leave for its own database.
  ASSERT_TRUE(desking.windows.desk_disconnect("main"));
  EXPECT_TRUE(desk->holds_database(own));
}

// A host gone from its address: the person reads, in words, that it could not be reached and what
// to check; the journal keeps what the system said. Once it shares again, the connect goes through.
TEST_F(ConnectedWindow, AHostThatCannotBeReachedIsToldInWordsAndTheJournalKeepsTheDetail) {
  pair();
  host.server = "FRONT-DESK";
  host_desk->stop_sharing();
  auto unreached = connect();
  ASSERT_FALSE(unreached);
  const core::value::CommandError told = sharing_error_reply(unreached.error());
  EXPECT_EQ(said_key(told), "net.hostUnreachable");
  EXPECT_EQ(core::value::command_error_text(told),
            "invalid request: This computer could not reach FRONT-DESK. Check that it is switched on, on the same "
            "network as this one and still sharing the database, then try again.");
  EXPECT_EQ(desking.journal->back(), "could not connect to FRONT-DESK as 'clerk': io: Connection refused");
  EXPECT_TRUE(desk->holds_database(own));

  auto again = host_desk->start_sharing();
  ASSERT_TRUE(again) << sharing_error_text(again.error());
  host.addresses = {"127.0.0.1:" + std::to_string(testing::sharing_port_of(shop))};
  auto connected = connect();
  ASSERT_TRUE(connected) << sharing_error_text(connected.error());
}

TEST_F(ConnectedWindow, ARequestTooLargeForTheWireIsRefusedBeforeItIsWrittenAndTheLinkStays) {
  pair();
  ASSERT_TRUE(connect());
  const core::protocol::Command huge =
      core::protocol::Command::make<core::protocol::kinds::check_formula>({"t", std::string(67108864, 'x')});
  auto refused = desk->run_window_command(huge);
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused.error()), "net.requestTooLarge");
  EXPECT_EQ(core::value::command_error_text(refused.error()),
            "invalid request: This is too much to send to " + net::computer_name() +
                " at once: one request may carry at most 64 MB. Do it in smaller parts.");
  EXPECT_TRUE(desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::ping>()));
  EXPECT_TRUE(desk->connection_status());
}

TEST_F(ConnectedWindow, LeavingWithoutAnOwnDatabaseIsRefusedAndKeepsTheConnection) {
  pair();
  auto fresh = desking.windows.desk_for_window("window-2");
  auto connected =
      desking.windows.desk_connect_to_host("window-2", host, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_TRUE(connected) << sharing_error_text(connected.error());
  auto back = desking.windows.desk_disconnect("window-2");
  ASSERT_FALSE(back);
  EXPECT_EQ(window_error_text(back.error()), "this window has no database of its own to go back to — open one");
  EXPECT_TRUE(fresh->connection_status());
  // Another window of the desk's program connecting to the same host is sent to window-2.
  auto again = connect();
  ASSERT_FALSE(again);
  EXPECT_EQ(std::get<sharing_error::OpenElsewhere>(again.error()).label, "window-2");
}

TEST_F(ConnectedWindow, SharingWritesThePresenceNoteOnlyThisAccountReadsAndStoppingMendsIt) {
  const auto note = read_presence(shop);
  ASSERT_TRUE(note && note->sharing);
  EXPECT_NE(note->sharing->port, 0);  // every test here reaches the host through it
  EXPECT_EQ(note->sharing->fingerprint, host.fingerprint);
  EXPECT_EQ(note->sharing->secret.size(), 20u);
  struct stat st{};
  ASSERT_EQ(::stat(presence_file_for(shop).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  host_desk->stop_sharing();
  const auto stopped = read_presence(shop);
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(stopped->sharing);
  EXPECT_EQ(stopped->since, note->since);

  // A sharing another window recorded since is left alone.
  ASSERT_TRUE(host_desk->start_sharing());
  Presence theirs = *read_presence(shop);
  theirs.sharing->secret = "another window's";
  ASSERT_TRUE(net::write_private_file(presence_file_for(shop), core::json::to_text(theirs)));
  host_desk->stop_sharing();
  EXPECT_EQ(read_presence(shop), theirs);
}

TEST_F(ConnectedWindow, JoinsADatabaseSharedHereWithoutACode) {
  auto joined = desk->join_shared_here(shop, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_TRUE(joined) << core::value::command_error_text(joined.error());
  ASSERT_TRUE(joined->joined);
  EXPECT_EQ(joined->joined->here, shop.string());
  EXPECT_EQ(joined->joined->signed_in_as, "Carl Clerk");
  EXPECT_EQ(desk->connection_status()->here, shop.string());
  EXPECT_EQ(desk->known_hosts().size(), 1u);
  std::string written;
  ASSERT_TRUE(core::json::write_text(*joined, written));
  EXPECT_EQ(written.rfind(R"({"joined":{)", 0), 0u) << written;
  const auto devices =
      host_desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::list_devices>());
  ASSERT_TRUE(devices);
  const auto& listed = *devices->data_if<core::protocol::ResponseKind::devices>();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].name.ends_with(" (" + local_caller().name + ")")) << listed[0].name;
}

TEST_F(ConnectedWindow, AJoinWhoseHostForgotThisComputerPairsAgainOnce) {
  net::StoredPairing stale{host.fingerprint, "ZZZZZZZZZZZZZZZZZZZZ", "Shop",      "host-pc",
                           std::nullopt,     std::nullopt,           std::nullopt};
  ASSERT_FALSE(desking.services->pairings->remember(stale)) << "a run without a credential store";
  auto joined = desk->join_shared_here(shop, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_TRUE(joined) << core::value::command_error_text(joined.error());
  EXPECT_NE(desk->known_hosts()[0].fingerprint, "");
  EXPECT_NE(desking.services->pairings->find(host.fingerprint)->device_token, stale.device_token);

  // A wrong password is refused once more after the second pairing, and that refusal is the answer.
  ASSERT_TRUE(desking.windows.desk_disconnect("main"));
  desking.services->pairings->remember(stale);
  auto wrong = desk->join_shared_here(shop, "clerk", core::people::PasswordText("wrong horse"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(said_key(wrong.error()), "signIn.wrongPassword");
  EXPECT_TRUE(desk->holds_database(own));
}

TEST_F(ConnectedWindow, AJoinOpensTheFileWhenNobodyHoldsItAndRefusesWhenItIsNotShared) {
  host_desk->stop_sharing();
  auto not_shared = desk->join_shared_here(shop, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_FALSE(not_shared);
  EXPECT_EQ(said_key(not_shared.error()), "here.openNotShared");
  ASSERT_TRUE(hosting.windows.remove_window("main"));
  host_desk.reset();
  auto opened = desk->join_shared_here(shop, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_TRUE(opened) << core::value::command_error_text(opened.error());
  ASSERT_TRUE(opened->opened);
  EXPECT_TRUE(desk->holds_database(shop));
}

// The story of two programs on one network, inside a namespace of its own: the desk finds "Shop"
// nearby, pairs with the code and signs in; the host's own window never lists itself.
TEST(NearbyWindow, FindsTheHostPairsAndConnectsButNeverListsItself) {
  RUN_IN_NAMESPACE(net::testing::multicast_on_lo);
  testing::DeskLayer hosting;
  testing::DeskLayer desking;
  hosting.services->discovery = net::multicast_discovery();
  desking.services->discovery = net::multicast_discovery();
  hosting.services->browse_time = desking.services->browse_time = std::chrono::milliseconds{1200};
  auto host_desk = hosting.windows.desk_for_window("main");
  auto desk = desking.windows.desk_for_window("main");
  ASSERT_TRUE(host_desk->create(hosting.folder / "Shop.vlk", "Shop"));
  ASSERT_TRUE(host_desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::create_user>(
      {"clerk", "Carl Clerk", core::people::PasswordText("correct horse"), "User"})));
  auto started = host_desk->start_sharing();
  ASSERT_TRUE(started);
  auto offered = host_desk->begin_pairing();
  ASSERT_TRUE(offered && offered->pairing);

  auto near = desk->nearby_hosts();
  ASSERT_TRUE(near) << sharing_error_text(near.error());
  ASSERT_EQ(near->size(), 1u);
  const NearbyHost& shop = (*near)[0];
  EXPECT_EQ(shop.database, "Shop");
  EXPECT_EQ(shop.fingerprint, *started->fingerprint);
  EXPECT_EQ(shop.address, "127.0.0.1:" + std::to_string(testing::sharing_port_of(hosting.folder / "Shop.vlk")));
  auto own = host_desk->nearby_hosts();
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->empty()) << "a window never lists its own host";

  ASSERT_TRUE(desk->pair_with_host(shop, offered->pairing->code));
  auto connected =
      desking.windows.desk_connect_to_host("main", shop, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_TRUE(connected) << sharing_error_text(connected.error());
  EXPECT_EQ(connected->database, "Shop");

  // A rename on the host is announced again under the same name.
  ASSERT_TRUE(host_desk->run_window_command(
      page_command(R"({"command":"rename_database","args":{"display_name":"Shop 2026"}})")));
  auto renamed = desk->nearby_hosts();
  ASSERT_TRUE(renamed);
  ASSERT_EQ(renamed->size(), 1u);
  EXPECT_EQ((*renamed)[0].database, "Shop 2026");
  EXPECT_EQ((*renamed)[0].instance, shop.instance);
}

// A host that shares again answers at another port; a desk that dials the address it remembers finds
// nobody there, looks for the host by discovery and signs in where it is heard.
TEST(NearbyWindow, ADeskWhoseHostMovedFindsItAgainBeforeFailing) {
  RUN_IN_NAMESPACE(net::testing::multicast_on_lo);
  testing::DeskLayer hosting;
  testing::DeskLayer desking;
  hosting.services->discovery = net::multicast_discovery();
  desking.services->discovery = net::multicast_discovery();
  hosting.services->browse_time = desking.services->browse_time = std::chrono::milliseconds{1200};
  auto host_desk = hosting.windows.desk_for_window("main");
  auto desk = desking.windows.desk_for_window("main");
  const auto shop = hosting.folder / "Shop.vlk";
  ASSERT_TRUE(host_desk->create(shop, "Shop"));
  ASSERT_TRUE(host_desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::create_user>(
      {"clerk", "Carl Clerk", core::people::PasswordText("correct horse"), "User"})));
  auto started = host_desk->start_sharing();
  ASSERT_TRUE(started);
  NearbyHost remembered;
  remembered.server = "the host";
  remembered.fingerprint = *started->fingerprint;
  remembered.addresses = {"127.0.0.1:" + std::to_string(testing::sharing_port_of(shop))};
  auto offered = host_desk->begin_pairing();
  ASSERT_TRUE(offered && offered->pairing);
  ASSERT_TRUE(desk->pair_with_host(remembered, offered->pairing->code));
  host_desk->stop_sharing();
  ASSERT_TRUE(host_desk->start_sharing());
  // Port 1 stands for the port the host gave up: nothing answers there.
  remembered.addresses = {"127.0.0.1:1"};

  auto connected =
      desking.windows.desk_connect_to_host("main", remembered, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_TRUE(connected) << sharing_error_text(connected.error());
  EXPECT_EQ(connected->address, "127.0.0.1:" + std::to_string(testing::sharing_port_of(shop)));
  EXPECT_EQ(desk->known_hosts()[0].address, connected->address) << "the pairing learnt where the host is now";

  // A host that is heard nowhere is still told as the failure to reach it.
  host_desk->stop_sharing();
  auto gone =
      desking.windows.desk_connect_to_host("main", remembered, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_FALSE(gone);
  EXPECT_NE(sharing_error_text(gone.error()).find("refused"), std::string::npos) << sharing_error_text(gone.error());
}

TEST(DialCandidates, ReadTheAddressesElseTheSingleAddress) {
  struct Case {
    std::vector<std::string> addresses;
    std::optional<std::string> address;
    std::vector<std::string> dialled;  // empty: no reachable address
  };
  const Case cases[] = {
      {{"10.0.0.2:5000", "[fd00::2]:5000"}, "10.0.0.9:1", {"10.0.0.2:5000", "[fd00::2]:5000"}},
      {{"not an address", "10.0.0.2"}, "10.0.0.9:7000", {"10.0.0.9:7000"}},
      {{"nonsense"}, std::nullopt, {}},
      {{}, "also nonsense", {}},
  };
  for (const Case& c : cases) {
    NearbyHost host;
    host.addresses = c.addresses;
    host.address = c.address;
    auto got = dial_candidates(host);
    if (c.dialled.empty()) {
      ASSERT_FALSE(got);
      EXPECT_TRUE(std::holds_alternative<sharing_error::NoReachableAddress>(got.error()));
      continue;
    }
    ASSERT_TRUE(got);
    std::vector<std::string> texts;
    for (const auto& a : *got) texts.push_back(a.text());
    EXPECT_EQ(texts, c.dialled);
  }
}

}  // namespace desk_connection_test
}  // namespace velk::app
