// A real host on loopback TLS: pairing, signing in, requests, pushes, refusals, and a desk in a
// second process.
#include "net/host/host.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "core/compat/desk_version.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/db/sqlite/mappings_testing.hpp"
#include "core/engine/engine.hpp"
#include "core/engine/engine_turn.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/engine/desks/restore_waiting.hpp"
#include "core/json/parsed_value.hpp"
#include "core/people/accounts.hpp"
#include "core/people/devices.hpp"
#include "core/people/sign_in_log.hpp"
#include "core/protocol/command_json.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/desk/lost_answer.hpp"
#include "net/discovery/in_namespace_testing.hpp"
#include "net/host/reply_text.hpp"
#include "net/pairing/proofs.hpp"
#include "net/tls/tls_stream.hpp"
#include "net/wire/frame.hpp"
#include "net/wire/link_words.hpp"

namespace velk::net {
namespace host_test {

using core::people::PasswordText;

core::protocol::Command command(std::string_view text) {
  auto c = core::protocol::command_from_text(text);
  EXPECT_TRUE(c) << text;
  return *c;
}

// The desk's test driver, built beside this program (net/CMakeLists.txt). Found where it runs rather
// than named by its path when compiled, which kept this folder's tests from another folder's cache.
std::string desk_program() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velk-desk").string();
}

std::string said_of(const core::value::CommandError& e) {
  const auto* said = core::value::error_said(e);
  return said ? said->key : "";
}

std::string said_key(const NetError& e) {
  const auto* refused = e.as<net_error::Refused>();
  return refused && refused->said ? refused->said->key : "";
}

struct SharingHost : ::testing::Test {
  core::testing::TestFolder folder;
  std::shared_ptr<core::engine::Engine> engine;
  std::shared_ptr<HostState> state;
  std::optional<HostHandle> host;
  std::vector<SocketAddress> addresses;
  // Shared with the host's settings, which its state keeps as long as anyone holds it.
  struct Lines {
    std::mutex lock;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Lines> report = std::make_shared<Lines>();
  HostSettings settings;

  void SetUp() override {
    const auto path = folder / "Office.vlk";
    auto db = core::db::create_database_file(path, "Office");
    ASSERT_TRUE(db);
    ASSERT_TRUE(core::people::add_user(db->connection, "clerk", "Carl Clerk", PasswordText("correct horse"), "User"));
    engine = core::engine::new_engine(std::move(*db));
    keep_report_lines();
  }

  void keep_report_lines() {
    settings.report_line = [report = report](std::string_view line) {
      std::lock_guard lock(report->lock);
      report->lines.emplace_back(line);
    };
  }

  void start(std::string_view listen_at = "127.0.0.1:0") {
    auto identity = load_or_create_identity(folder / "Office.vlk");
    ASSERT_TRUE(identity);
    auto tls = server_tls_config(*identity);
    ASSERT_TRUE(tls);
    state = std::make_shared<HostState>(*identity, "host-pc", folder / "Office.vlk", engine, *tls, settings);
    auto listener = listen_on(*parse_socket_address(listen_at));
    ASSERT_TRUE(listener);
    auto started = start_listener(std::move(*listener), state);
    ASSERT_TRUE(started);
    host.emplace(std::move(*started));
    addresses = {host->address()};
  }

  StoredPairing paired(std::string_view device_name = "desk-pc") {
    auto code = new_pairing_code(*state);
    EXPECT_TRUE(code);
    auto pairing = pair_with_code(addresses, *code, std::string(device_name), std::nullopt);
    EXPECT_TRUE(pairing) << pairing.error().text();
    return *pairing;
  }

  // A table of one text field, Name, and an administrator "boss" besides the clerk.
  void add_table_of_names(std::string_view table, std::string_view shown) {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(engine->database.connection.exec(fmt::format(
        "CREATE TABLE {0} (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
        "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('{0}', '{1}');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) "
        "VALUES ('{0}', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1);",
        table, shown)));
    ASSERT_TRUE(core::people::add_user(engine->database.connection, "boss", "Bea Boss", PasswordText("correct horse"),
                                       "Administrator"));
  }

  // Waits (boundedly) for a report line containing `part`.
  bool reported(std::string_view part) {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard lock(report->lock);
        for (const auto& l : report->lines) {
          if (l.find(part) != std::string::npos) return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds{25});
    }
    return false;
  }
};

TEST_F(SharingHost, TheThirdWrongCodeUsesTheCodeUp) {
  start();
  ASSERT_TRUE(new_pairing_code(*state));
  for (const char* key : {"pairing.wrongCode", "pairing.wrongCode", "pairing.codeUsedUp"}) {
    auto wrong = pair_with_code(addresses, "ZZZZ-ZZZZ", "desk-pc", std::nullopt);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(said_key(wrong.error()), key) << wrong.error().text();
  }
  EXPECT_FALSE(pairing_time_left(*state));
  // A fourth try is told the code has no attempts left, not that it expired.
  auto fourth = pair_with_code(addresses, "ZZZZ-ZZZZ", "desk-pc", std::nullopt);
  ASSERT_FALSE(fourth);
  EXPECT_EQ(said_key(fourth.error()), "pairing.noAttemptsLeft");
  EXPECT_EQ(fourth.error().text(), "that code has no attempts left — ask the host for a new one");
}

// A code that paired one computer is told as used when a second desk types it, whether the slot
// is empty again or holds a newer code, whose attempts it does not spend; a newer code still pairs.
TEST_F(SharingHost, ACodeThatPairedIsToldAsUsed) {
  start();
  auto code = new_pairing_code(*state);
  ASSERT_TRUE(code);
  ASSERT_TRUE(pair_with_code(addresses, *code, "first-pc", std::nullopt));
  auto again = pair_with_code(addresses, *code, "second-pc", std::nullopt);
  ASSERT_FALSE(again);
  EXPECT_EQ(said_key(again.error()), "pairing.codeSpent");
  EXPECT_EQ(again.error().text(), "that code was already used to pair a computer — ask the host for a new one");
  auto newer = new_pairing_code(*state);
  ASSERT_TRUE(newer);
  for (int i = 0; i < 4; ++i) {
    auto old = pair_with_code(addresses, *code, "second-pc", std::nullopt);
    ASSERT_FALSE(old);
    EXPECT_EQ(said_key(old.error()), "pairing.codeSpent");
  }
  EXPECT_TRUE(pair_with_code(addresses, *newer, "second-pc", std::nullopt));
  // With no code ever used, a closed slot still says it is not ready.
  auto none = pair_with_code(addresses, "ABCD-EFGH", "third-pc", std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "this computer is not ready to pair — choose 'Add a computer' on the host first");
}

// A peer that reaches the host at an address of this machine other than loopback is another
// computer as far as the host can tell: the secret of the presence file does not pair it.
TEST_F(SharingHost, PairingWithoutACodeIsRefusedFromAPeerOffLoopback) {
  RUN_IN_NAMESPACE("ip link set lo up && ip addr add 10.9.9.1/32 dev lo");
  start("0.0.0.0:0");
  set_here_secret(*state, "presence-secret");
  const std::uint16_t port = host->address().port();

  auto dialed = dial_host({*parse_socket_address("10.9.9.1:" + std::to_string(port))}, state->identity.fingerprint);
  ASSERT_TRUE(dialed) << dialed.error().text();
  ASSERT_TRUE(dialed->hello.pairs_here);
  auto nonce = pairing_nonce();
  ASSERT_TRUE(nonce);
  greeting::PairHere here{"desk-pc", *nonce,
                          here_proof(ProofLabel::desk_here, "presence-secret", state->identity.fingerprint, *nonce),
                          std::nullopt};
  ASSERT_TRUE(write_record(*dialed->link.stream, Greeting{std::move(here)}));
  auto body = dialed->link.next_frame();
  ASSERT_TRUE(body) << body.error().text();
  auto welcome = record_from_body<Welcome>(*body);
  ASSERT_TRUE(welcome);
  const auto* refused = std::get_if<welcome::Refused>(&*welcome);
  ASSERT_NE(refused, nullptr);
  ASSERT_TRUE(refused->said);
  EXPECT_EQ(refused->said->key, "here.notThisComputer");
  auto devices = core::people::read_devices(engine->database.connection);
  ASSERT_TRUE(devices);
  EXPECT_TRUE(devices->empty());

  // The same secret over loopback pairs.
  auto paired = pair_with_sharing_window(port, "presence-secret", state->identity.fingerprint, "desk-pc", std::nullopt);
  EXPECT_TRUE(paired) << paired.error().text();
}

TEST_F(SharingHost, PairsWithTheCodeThenSignsInAndRuns) {
  start();
  auto no_code = pair_with_code(addresses, "ABCD-EFGH", "desk-pc", std::nullopt);
  ASSERT_FALSE(no_code);
  EXPECT_EQ(no_code.error().text(), "this computer is not ready to pair — choose 'Add a computer' on the host first");

  auto code = new_pairing_code(*state);
  ASSERT_TRUE(code);
  auto wrong = pair_with_code(addresses, "ZZZZ-ZZZZ", "desk-pc", std::nullopt);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "that code is not right — 2 attempt(s) left");
  EXPECT_EQ(said_key(wrong.error()), "pairing.wrongCode");
  EXPECT_EQ(wrong.error().as<net_error::Refused>()->said->params.at("count"), "2");

  // Typed in lower case without the dash, it pairs as well.
  std::string typed;
  for (char c : *code) {
    if (c != '-') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  auto pairing = pair_with_code(addresses, typed, "desk-pc", std::nullopt);
  ASSERT_TRUE(pairing) << pairing.error().text();
  EXPECT_EQ(pairing->fingerprint, state->identity.fingerprint);
  EXPECT_EQ(pairing->database, "Office");
  EXPECT_EQ(pairing->server, "host-pc");
  EXPECT_FALSE(pairing_time_left(*state));  // the code is used up

  auto refused = sign_in(addresses, *pairing, "Clerk", PasswordText("wrong horse"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused.error()), "signIn.wrongPassword");

  auto link = sign_in(addresses, *pairing, " CLERK ", PasswordText("correct horse"));
  ASSERT_TRUE(link) << link.error().text();
  EXPECT_EQ(link->caller().name, "Carl Clerk");
  EXPECT_FALSE(link->caller().full_rights);
  auto pong = link->send_command(command(R"({"command":"ping","args":{"token":"abc"}})"));
  ASSERT_TRUE(pong) << core::value::command_error_text(pong.error());
  EXPECT_EQ(core::json::to_text(*pong), R"({"response":"pong","data":{"token":"abc"}})");
  // A person with the plain User role may not rename the database.
  auto denied = link->send_command(command(R"({"command":"rename_database","args":{"display_name":"X"}})"));
  ASSERT_FALSE(denied);
  // The desk's second link, for the host's news, is the same attempt of the same person.
  auto news = sign_in(addresses, *pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(news) << news.error().text();

  const auto desks = host_connected_desks(*state);
  ASSERT_EQ(desks.size(), 1u);
  EXPECT_EQ(desks[0].person, "Carl Clerk");
  EXPECT_EQ(desks[0].device, "desk-pc");
  EXPECT_EQ(desks[0].address, "127.0.0.1");

  // Every try at the host is in the sign-in log, newest first.
  std::lock_guard lock(engine->mutex());
  auto log = core::people::read_sign_ins(engine->database.connection, std::nullopt, 0);
  ASSERT_TRUE(log);
  const std::string text = core::json::to_text(*log);
  EXPECT_NE(text.find(R"("outcome":"wrong_password")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("outcome":"ok")"), std::string::npos) << text;
  EXPECT_EQ(text.find(R"("outcome":"ok")"), text.rfind(R"("outcome":"ok")")) << "one sign-in, one row: " << text;
  EXPECT_NE(text.find(R"("address":"127.0.0.1")"), std::string::npos) << text;
}

TEST_F(SharingHost, ASignInTheLogCannotKeepIsJournalled) {
  auto journal = std::make_shared<Lines>();
  settings.journal_line = [journal](std::string_view line) {
    std::lock_guard held(journal->lock);
    journal->lines.emplace_back(line);
  };
  start();
  StoredPairing pairing = paired();
  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(engine->database.connection.exec("DROP TABLE _sys_signins"));
  }
  auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(link) << link.error().text();
  std::lock_guard held(journal->lock);
  ASSERT_EQ(journal->lines.size(), 1u);
  EXPECT_TRUE(journal->lines[0].starts_with(
      "the sign-in try of 'clerk' from 127.0.0.1 (ok) could not be written to the sign-in log: "))
      << journal->lines[0];
}

// A sign-in hashes with the engine's lock free: while it waits for hashing memory (every buffer of
// the pool out), the window's and the desks' requests are answered, and it signs in once a buffer
// comes back.
TEST_F(SharingHost, ASignInWaitingToHashLeavesTheEngineFree) {
  settings.sign_in_buffers = 1;
  start();
  StoredPairing pairing = paired();
  // Declared before the buffer held, so that a failure gives the buffer back before it waits for them.
  std::future<velk::Expected<HostLink, NetError>> signing_in;
  std::future<core::engine::Answer> answered;
  std::optional<core::people::WorkMemoryPool::Lease> held = state->sign_in_memory.lend_in_turn(state->now());
  ASSERT_TRUE(*held);
  signing_in = std::async(std::launch::async,
                          [&] { return sign_in(addresses, pairing, "clerk", PasswordText("correct horse")); });
  // The device is marked seen once the sign-in has read its rows and gone on to hash.
  // Read on a connection of its own, which waits for no lock of the engine's.
  auto seen = [&] {
    auto reader = core::db::Connection::open((folder / "Office.vlk").string(), SQLITE_OPEN_READONLY);
    if (!reader) return false;
    auto devices = core::people::read_devices(*reader);
    return devices && !devices->empty() && devices->front().last_seen.has_value();
  };
  for (int i = 0; i < 400 && !seen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds{10});
  ASSERT_TRUE(seen());
  // A write of the window's takes the lock meanwhile.
  answered = std::async(std::launch::async, [&] {
    return core::engine::handle_request(*engine, core::access::Caller{"Host", 0, true, true},
                                        command(R"({"command":"rename_database","args":{"display_name":"Shop"}})"));
  });
  ASSERT_EQ(answered.wait_for(std::chrono::seconds{10}), std::future_status::ready);
  auto renamed = answered.get();
  EXPECT_TRUE(renamed) << core::value::command_error_text(renamed.error());
  EXPECT_EQ(signing_in.wait_for(std::chrono::milliseconds{50}), std::future_status::timeout)
      << "the sign-in waits for the one buffer";
  held.reset();
  auto link = signing_in.get();
  ASSERT_TRUE(link) << link.error().text();
}

TEST_F(SharingHost, AnotherCertificateIsRefusedByThePin) {
  start();
  StoredPairing pairing = paired();
  pairing.fingerprint = std::string(64, '0');
  auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().text(), "this is not the computer you paired with — its identity has changed");
  EXPECT_EQ(said_key(link.error()), "net.identityChanged");
  // Upper-case hexadecimal is another text, not the same fingerprint.
  pairing.fingerprint = state->identity.fingerprint;
  for (char& c : pairing.fingerprint) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(sign_in(addresses, pairing, "clerk", PasswordText("correct horse")));
}

TEST_F(SharingHost, ThrottlingCountsTheTrimmedLowerCasedLogin) {
  start();
  StoredPairing pairing = paired();
  for (const char* login : {"clerk", "Clerk", "CLERK"}) {
    auto r = sign_in(addresses, pairing, login, PasswordText("nope nope"));
    ASSERT_FALSE(r);
    EXPECT_EQ(said_key(r.error()), "signIn.wrongPassword") << login;
  }
  auto blocked = sign_in(addresses, pairing, " clerk", PasswordText("correct horse"));
  ASSERT_FALSE(blocked);
  EXPECT_EQ(said_key(blocked.error()), "signIn.throttled");
}

// Two paired computers on loopback: the one that keeps failing for the administrator is slowed,
// the administrator signs in at the other at once, and the host's sign-in log names the failing one.
TEST_F(SharingHost, AFailingDeskSlowsOnlyItself) {
  auto clock = std::make_shared<std::atomic<std::int64_t>>(0);
  settings.now = [clock] {
    return MonoClock::time_point{} + std::chrono::hours{1} + std::chrono::seconds{clock->load()};
  };
  start();
  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(core::people::add_user(engine->database.connection, "boss", "Bea Boss", PasswordText("correct horse"),
                                       "Administrator"));
  }
  StoredPairing front = paired("front-desk");
  StoredPairing office = paired("boss-office");
  for (int i = 0; i < 3; ++i) {
    auto r = sign_in(addresses, front, "boss", PasswordText("guess guess"));
    ASSERT_FALSE(r);
    EXPECT_EQ(said_key(r.error()), "signIn.wrongPassword");
  }
  // Further tries at the first desk within its wait: each refused unchecked, none counted.
  for (int i = 0; i < 5; ++i) {
    auto r = sign_in(addresses, front, "boss", PasswordText("correct horse"));
    ASSERT_FALSE(r);
    EXPECT_EQ(said_key(r.error()), "signIn.throttled");
  }
  auto in = sign_in(addresses, office, "boss", PasswordText("correct horse"));
  ASSERT_TRUE(in) << in.error().text();
  // The administrator's success elsewhere leaves the failing desk's count as it was.
  auto still = sign_in(addresses, front, "boss", PasswordText("correct horse"));
  ASSERT_FALSE(still);
  EXPECT_EQ(said_key(still.error()), "signIn.throttled");
  // A wrong password at the second desk is its own first failure, not the fourth.
  ASSERT_FALSE(sign_in(addresses, office, "boss", PasswordText("typo typo")));
  EXPECT_TRUE(sign_in(addresses, office, "boss", PasswordText("correct horse")));
  // Once its wait is over, the first desk is let try again, and its right password signs in.
  clock->fetch_add(2);
  EXPECT_TRUE(sign_in(addresses, front, "boss", PasswordText("correct horse")));

  std::lock_guard lock(engine->mutex());
  auto log = core::people::read_sign_ins(engine->database.connection, std::nullopt, 0);
  ASSERT_TRUE(log);
  std::size_t throttled = 0;
  for (const auto& row : log->entries) {
    if (row.outcome != core::people::SignInOutcome::throttled) continue;
    ++throttled;
    EXPECT_EQ(row.device_name, "front-desk");
    EXPECT_TRUE(row.device_id);
  }
  EXPECT_EQ(throttled, 6u);
}

TEST_F(SharingHost, RevokedDevicesAndUnknownCommands) {
  start();
  StoredPairing pairing = paired();
  auto dialed = dial_host(addresses, pairing.fingerprint);
  ASSERT_TRUE(dialed);
  ASSERT_TRUE(write_record(
      *dialed->link.stream,
      Greeting{greeting::Authenticate{pairing.device_token, "clerk", PasswordText("correct horse"), std::nullopt}}));
  auto welcome = dialed->link.next_frame();
  ASSERT_TRUE(welcome);
  // A command this host does not know is answered under its number, and the connection stays. The
  // desk named no version, so no newer Velkora sent it: the host says it could not read it.
  ASSERT_TRUE(write_frame(*dialed->link.stream, R"({"id":5,"command":{"command":"from_the_future","args":{}}})"));
  auto reply = record_from_body<core::protocol::Reply>(*dialed->link.next_frame());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->id, 5u);
  EXPECT_NE(core::json::to_text(*reply).find("net.unreadableRequest"), std::string::npos);
  EXPECT_EQ(core::json::to_text(*reply).find("older Velkora"), std::string::npos);
  ASSERT_TRUE(write_record(*dialed->link.stream,
                           core::protocol::Request{6, command(R"({"command":"ping","args":{"token":"t"}})")}));
  reply = record_from_body<core::protocol::Reply>(*dialed->link.next_frame());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->id, 6u);

  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(core::people::revoke_device_by_token(engine->database.connection, pairing.device_token));
  }
  ASSERT_TRUE(write_record(*dialed->link.stream,
                           core::protocol::Request{7, command(R"({"command":"ping","args":{"token":"t"}})")}));
  reply = record_from_body<core::protocol::Reply>(*dialed->link.next_frame());
  ASSERT_TRUE(reply);
  EXPECT_NE(core::json::to_text(*reply).find("denied.deviceRevoked"), std::string::npos);
  auto again = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_FALSE(again);
  EXPECT_EQ(said_key(again.error()), "signIn.notPaired");
}

// Only a desk that says it is newer than the host is told the host runs an older Velkora; a desk
// of the host's own version or older is told its request could not be read.
TEST_F(SharingHost, AnUnknownCommandIsToldByTheDesksVersion) {
  start();
  StoredPairing pairing = paired();
  const std::string own = core::compat::format_desk_version(core::compat::own_desk_version());
  const std::pair<std::optional<std::string>, std::string_view> cases[] = {{"99.0.0", "net.unknownCommand"},
                                                                           {own, "net.unreadableRequest"},
                                                                           {"1.4.1", "net.unreadableRequest"},
                                                                           {"not a version", "net.unreadableRequest"}};
  for (const auto& [version, key] : cases) {
    auto dialed = dial_host(addresses, pairing.fingerprint);
    ASSERT_TRUE(dialed);
    ASSERT_TRUE(write_record(
        *dialed->link.stream,
        Greeting{greeting::Authenticate{pairing.device_token, "clerk", PasswordText("correct horse"), version}}));
    ASSERT_TRUE(dialed->link.next_frame());
    ASSERT_TRUE(write_frame(*dialed->link.stream, R"({"id":3,"command":{"command":"from_the_future","args":{}}})"));
    auto reply = record_from_body<core::protocol::Reply>(*dialed->link.next_frame());
    ASSERT_TRUE(reply);
    EXPECT_NE(core::json::to_text(*reply).find(key), std::string::npos) << version.value_or("none");
  }
}

// At a desk over TLS, as at the host: a clerk whose role hides Pay and narrows the records is told
// of no use of Pay, may not keep a find on it, and hears no id a rehearsed record would get; the
// administrator at another desk is answered as the owner.
TEST_F(SharingHost, ADeskIsAnsweredInItsRolesSight) {
  add_table_of_names("t_people", "People");
  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(engine->database.connection.exec(
        "ALTER TABLE t_people ADD COLUMN pay INTEGER;"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) "
        "VALUES ('t_people', 'pay', 'Pay', 'integer', '{\"kind\":\"integer\"}', 2);"
        "INSERT INTO t_people (name, pay) VALUES ('Ann', 10), ('Zed', 99);"
        "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create, can_update, row_filter, field_access)"
        " SELECT id, 't_people', 1, 1, 1, 'Name <> ''Zed''', '{\"pay\":\"hidden\"}' FROM _sys_roles"
        " WHERE name = 'User';"));
  }
  start();
  StoredPairing front = paired("front-desk");
  StoredPairing office = paired("boss-office");
  auto clerk = sign_in(addresses, front, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(clerk) << clerk.error().text();
  auto boss = sign_in(addresses, office, "boss", PasswordText("correct horse"));
  ASSERT_TRUE(boss) << boss.error().text();

  const auto usage = command(R"({"command":"field_usage","args":{"table":"t_people","field":"pay"}})");
  auto hidden = clerk->send_command(usage);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(said_of(hidden.error()), "schema.noSuchField");
  EXPECT_TRUE(boss->send_command(usage));

  const auto keep = command(
      R"({"command":"save_find","args":{"table":"t_people","name":"Rich","find":{"requests":[{"criteria":[)"
      R"({"field":"pay","test":"more_than","value":{"type":"integer","value":5}}],"omit":false}]},"rename_from":null}})");
  auto held = clerk->send_command(keep);
  ASSERT_FALSE(held);
  EXPECT_EQ(said_of(held.error()), "design.findFieldHiddenKept");
  EXPECT_TRUE(boss->send_command(keep));
  auto gone = clerk->send_command(command(R"({"command":"delete_find","args":{"table":"t_people","name":"Rich"}})"));
  ASSERT_FALSE(gone);
  EXPECT_EQ(said_of(gone.error()), "design.findFieldHiddenKept");

  const auto rehearse =
      command(R"({"command":"commit_edit","args":{"table":"t_people","rehearse":true,"edits":[{"edit":"insert",)"
              R"("values":{"name":{"type":"text","value":"Cy"}}}]}})");
  auto told = clerk->send_command(rehearse);
  ASSERT_TRUE(told) << core::value::command_error_text(told.error());
  EXPECT_EQ(core::json::to_text(*told), R"({"response":"committed","data":{"inserted":[0],"updated":0,"deleted":0}})");
  auto owner = boss->send_command(rehearse);
  ASSERT_TRUE(owner);
  EXPECT_EQ(core::json::to_text(*owner), R"({"response":"committed","data":{"inserted":[3],"updated":0,"deleted":0}})");
}

TEST_F(SharingHost, ChangesReachTheWatcherAsPushes) {
  start();
  StoredPairing pairing = paired();
  auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(link);
  auto high = std::make_shared<std::atomic<std::uint64_t>>(0);
  {
    ClientWatcher watcher(std::move(*link), high);
    const core::access::Caller here{"Here", 0, false, true};
    ASSERT_TRUE(core::engine::handle_request(
        *engine, here, command(R"({"command":"rename_database","args":{"display_name":"Shop"}})")));
    for (int i = 0; i < 200 && high->load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds{25});
  }
  EXPECT_EQ(high->load(), engine->latest_notice_number());
  EXPECT_GT(high->load(), 0u);
}

TEST_F(SharingHost, AStalledFrameEndsTheConnectionAndTheGreetingIsNeverQuoted) {
  settings.stall_limit = std::chrono::milliseconds{300};
  settings.read_slice = std::chrono::milliseconds{50};
  start();
  StoredPairing pairing = paired();
  auto dialed = dial_host(addresses, pairing.fingerprint);
  ASSERT_TRUE(dialed);
  ASSERT_TRUE(write_record(
      *dialed->link.stream,
      Greeting{greeting::Authenticate{pairing.device_token, "clerk", PasswordText("correct horse"), std::nullopt}}));
  ASSERT_TRUE(dialed->link.next_frame());
  const char half[] = {0, 0, 0, 9, '{'};
  ASSERT_TRUE(dialed->link.stream->write_some(half));
  EXPECT_TRUE(reported("velk: connection ended: io: the client announced a message and stopped sending it"));

  auto bad = dial_host(addresses, pairing.fingerprint);
  ASSERT_TRUE(bad);
  ASSERT_TRUE(write_frame(*bad->link.stream, R"({"greeting":"hunter2-secret","args":{}})"));
  EXPECT_TRUE(reported("velk: connection ended: json: the greeting could not be read at line 1 column"));
  std::lock_guard lock(report->lock);
  for (const auto& l : report->lines) EXPECT_EQ(l.find("hunter2"), std::string::npos) << l;
}

// Peers that connect and say nothing cannot keep a desk out: the desk's connection takes the
// place of the one that has waited longest, and one that stays silent is ended at its deadline.
TEST_F(SharingHost, SilentPeersMakeRoomForADesk) {
  settings.handshake.in_all = 1;
  settings.handshake.deadline = std::chrono::milliseconds{60000};
  start();
  auto silent = connect_within(host->address(), std::chrono::seconds{5});
  ASSERT_TRUE(silent);
  ASSERT_TRUE(set_read_timeout(*silent, std::chrono::seconds{20}));
  std::this_thread::sleep_for(std::chrono::milliseconds{100});
  EXPECT_TRUE(dial_host(addresses, std::nullopt));
  char byte = 0;
  EXPECT_EQ(::recv(silent->fd(), &byte, 1, 0), 0) << "the silent peer keeps its place";
}

TEST_F(SharingHost, AHandshakeThatRunsOutOfTimeIsEnded) {
  settings.handshake.deadline = std::chrono::milliseconds{300};
  settings.read_slice = std::chrono::milliseconds{50};
  start();
  auto silent = connect_within(host->address(), std::chrono::seconds{5});
  ASSERT_TRUE(silent);
  ASSERT_TRUE(set_read_timeout(*silent, std::chrono::seconds{20}));
  // A trickle keeps each single read short of its time-out; the deadline holds for the whole.
  std::thread trickle([fd = silent->fd()] {
    const char hello_start[] = {0x16, 0x03, 0x01, 0x00};
    for (char c : hello_start) {
      if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds{150});
    }
  });
  char byte = 0;
  EXPECT_LE(::recv(silent->fd(), &byte, 1, 0), 0);
  trickle.join();
  EXPECT_EQ(state->handshakes.waiting(), 0u);
}

// Two hundred idle connections from the desk's own address, far past the room's places, and the
// desk still signs in.
TEST_F(SharingHost, ADeskSignsInPastTwoHundredIdleConnections) {
  settings.handshake.deadline = std::chrono::milliseconds{60000};
  start();
  StoredPairing pairing = paired();
  std::vector<Socket> idle;
  for (int i = 0; i < 200; ++i) {
    auto s = connect_within(host->address(), std::chrono::seconds{5});
    ASSERT_TRUE(s);
    idle.push_back(std::move(*s));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds{200});
  EXPECT_LE(state->handshakes.waiting(), settings.handshake.in_all);
  auto signing = std::async(std::launch::async, [&] {
    return sign_in(addresses, pairing, "clerk", PasswordText("correct horse")).has_value();
  });
  // Generous for a loaded machine; without room the sign-in is reset at once or waits a minute.
  ASSERT_EQ(signing.wait_for(std::chrono::seconds{20}), std::future_status::ready);
  EXPECT_TRUE(signing.get());
}

// Forty desks of one address sign in at once, five times the room's places for an address: the room
// pushes out the handshakes that waited longest, desks among them, and every desk gets in on a try
// of its own (net/desk/turned_away.hpp). The peers that connected first and said nothing are pushed
// out all the same: the deadline is too long to end them here.
TEST_F(SharingHost, ManyDesksOfOneAddressSigningInAtOnceAllGetIn) {
  settings.handshake.deadline = std::chrono::milliseconds{60000};
  start();
  StoredPairing pairing = paired();
  std::vector<Socket> silent;
  for (int i = 0; i < 3; ++i) {
    auto s = connect_within(host->address(), std::chrono::seconds{5});
    ASSERT_TRUE(s);
    ASSERT_TRUE(set_read_timeout(*s, std::chrono::seconds{30}));
    silent.push_back(std::move(*s));
  }
  constexpr std::size_t desks = 40;
  std::vector<std::optional<NetError>> failures(desks);
  std::vector<std::optional<HostLink>> links(desks);
  std::latch go(desks);
  std::vector<std::thread> threads;
  for (std::size_t d = 0; d < desks; ++d) {
    threads.emplace_back([&, d] {
      go.arrive_and_wait();
      auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
      if (link) {
        links[d].emplace(std::move(*link));
      } else {
        failures[d] = link.error();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t d = 0; d < desks; ++d) EXPECT_FALSE(failures[d]) << "desk " << d + 1 << ": " << failures[d]->text();
  for (const Socket& s : silent) {
    char byte = 0;
    EXPECT_EQ(::recv(s.fd(), &byte, 1, 0), 0) << "a silent peer kept its place";
  }
  EXPECT_EQ(state->handshakes.waiting(), 0u);
}

// A desk the host answered with a refusal is told so at once and asks nothing again: one try is in
// the sign-in log.
TEST_F(SharingHost, ADeskTheHostRefusesIsToldAtOnce) {
  start();
  StoredPairing pairing = paired();
  StoredPairing revoked = paired("old-pc");
  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(core::people::revoke_device_by_token(engine->database.connection, revoked.device_token));
  }
  const auto tries = [&] {
    std::lock_guard lock(engine->mutex());
    auto log = core::people::read_sign_ins(engine->database.connection, std::nullopt, 0);
    EXPECT_TRUE(log);
    return log ? log->entries.size() : 0;
  };
  struct Case {
    const char* what;
    const StoredPairing* pairing;
    const char* password;
    const char* key;
  };
  const Case cases[] = {
      {"a wrong password", &pairing, "wrong horse", "signIn.wrongPassword"},
      {"a computer no longer paired", &revoked, "correct horse", "signIn.notPaired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = tries();
    auto refused = sign_in(addresses, *c.pairing, "clerk", PasswordText(c.password));
    ASSERT_FALSE(refused);
    EXPECT_EQ(said_key(refused.error()), c.key) << refused.error().text();
    EXPECT_EQ(tries(), before + 1);
  }
}

// The bytes a record's frame is sent as, to send them one at a time.
struct CapturedBytes : ByteStream {
  std::string text;
  velk::Expected<std::size_t, NetError> read_some(std::span<char>) override { return 0; }
  velk::Expected<std::size_t, NetError> write_some(std::span<const char> bytes) override {
    text.append(bytes.data(), bytes.size());
    return bytes.size();
  }
};

// A host that greets and then never answers the desk's greeting, or that dribbles its Hello a byte
// at a time (which a read's own timeout, starting again with each byte, would wait on for ever), is
// given up on by each step's own deadline, in words. Short deadlines keep the test quick.
TEST(DeskDialling, ASilentOrDribblingHostIsGivenUpOnByEachStepsDeadline) {
  struct Case {
    const char* what;
    bool dribble;
    std::string_view words;
    std::string_view key;
  };
  const Case cases[] = {
      {"greets, then stays silent", false, "greeted this computer but gave no answer within 2s", "net.noAnswerInTime"},
      {"dribbles its greeting", true, "sent no greeting within 2s", "net.noGreetingInTime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::testing::TestFolder folder;
    auto identity = load_or_create_identity(folder / "Slow.vlk");
    ASSERT_TRUE(identity);
    auto tls = server_tls_config(*identity);
    ASSERT_TRUE(tls);
    auto listener = listen_on(*parse_socket_address("127.0.0.1:0"));
    ASSERT_TRUE(listener);
    auto at = local_of(*listener);
    ASSERT_TRUE(at);
    std::atomic<bool> stop{false};
    std::thread slow([&] {
      auto taken = accept_on(*listener);
      if (!taken) return;
      auto stream = TlsStream::accept(std::move(*taken), *tls);
      if (!stream) return;
      Hello hello;
      hello.server = "Slow";
      hello.database = "Shop";
      hello.pairing_open = true;
      CapturedBytes bytes;
      ASSERT_TRUE(write_record(bytes, hello));
      for (std::size_t i = 0; i < bytes.text.size() && !stop; ++i) {
        const std::size_t n = c.dribble ? 1 : bytes.text.size();
        if (!(*stream)->write_some(std::span<const char>(bytes.text.data() + i, n))) break;
        i += n - 1;
        if (c.dribble) std::this_thread::sleep_for(std::chrono::milliseconds{300});
      }
      while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds{20});  // the link stays open, silent
    });
    DeskTimeouts timeouts;
    timeouts.secure = std::chrono::milliseconds{2000};
    timeouts.hello = std::chrono::milliseconds{2000};
    timeouts.answer = std::chrono::milliseconds{2000};
    auto pairing = std::async(std::launch::async,
                              [&] { return pair_with_code({*at}, "123456", "desk-pc", std::nullopt, timeouts); });
    // Only keeps a hung desk from holding the test, with room for a loaded machine.
    const bool ended = pairing.wait_for(std::chrono::seconds{60}) == std::future_status::ready;
    stop = true;
    slow.join();
    ASSERT_TRUE(ended);
    auto got = pairing.get();
    ASSERT_FALSE(got);
    const std::string text = got.error().text();
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(text.find("io:"), std::string::npos) << text;
    EXPECT_EQ(text.find("protocol:"), std::string::npos) << text;
    EXPECT_EQ(said_key(got.error()), c.key);
  }
}

TEST(DeskDialling, ASilentServerIsGivenUpOnWithAClearWord) {
  // Takes connections into its backlog and never answers them.
  auto silent = listen_on(*parse_socket_address("127.0.0.1:0"));
  ASSERT_TRUE(silent);
  auto at = local_of(*silent);
  ASSERT_TRUE(at);
  auto pairing =
      std::async(std::launch::async, [&] { return pair_with_code({*at}, "123456", "desk-pc", std::nullopt); });
  // The desk's own limit is 8 s, which the word names; the wait here only keeps a hung desk from
  // holding the test, with room for a loaded machine.
  ASSERT_EQ(pairing.wait_for(std::chrono::seconds{60}), std::future_status::ready);
  auto got = pairing.get();
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().text().find("did not set up a secure one within 8s"), std::string::npos) << got.error().text();
  EXPECT_EQ(said_key(got.error()), "net.notSecureInTime");
}

// A server that finishes the secure handshake and then says nothing, as a wrong service on the
// sharing port might: the desk gives up on it well before the long wait for replies, in words.
TEST(DeskDialling, AServerThatSendsNoGreetingIsGivenUpOnWithinTenSeconds) {
  core::testing::TestFolder folder;
  auto identity = load_or_create_identity(folder / "Mute.vlk");
  ASSERT_TRUE(identity);
  auto tls = server_tls_config(*identity);
  ASSERT_TRUE(tls);
  auto listener = listen_on(*parse_socket_address("127.0.0.1:0"));
  ASSERT_TRUE(listener);
  auto at = local_of(*listener);
  ASSERT_TRUE(at);
  std::promise<void> done;
  std::thread mute([&] {
    auto taken = accept_on(*listener);
    if (!taken) return;
    auto stream = TlsStream::accept(std::move(*taken), *tls);
    if (!stream) return;
    done.get_future().wait_for(std::chrono::seconds{60});  // holds the link open, silent
  });
  auto pairing =
      std::async(std::launch::async, [&] { return pair_with_code({*at}, "123456", "desk-pc", std::nullopt); });
  ASSERT_EQ(pairing.wait_for(std::chrono::seconds{60}), std::future_status::ready);
  auto got = pairing.get();
  done.set_value();
  mute.join();
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().text().find("sent no greeting within 10s"), std::string::npos) << got.error().text();
  EXPECT_EQ(said_key(got.error()), "net.noGreetingInTime");
}

// A host that plays one connection from a script: a plain reply instead of a secure link, a secure
// link closed at once, or a Hello of its own text; then, when asked, a sign-in taken and the first
// request answered with the text `answer` makes of its number. A link closed at once is played to
// `closes` connections, as a desk turned away dials again.
struct ScriptedHost {
  enum class Opening : std::uint8_t { plain_text, secure_then_close, greets };
  Opening opening = Opening::greets;
  std::string hello;
  std::function<std::string(std::uint64_t)> answer;
  std::uint32_t closes = 1;

  core::testing::TestFolder folder;
  std::optional<Socket> listener;
  SocketAddress at = *parse_socket_address("127.0.0.1:1");
  std::promise<void> done;
  std::thread play;

  std::string fingerprint;

  // Without `serve`, the port is let go at once, so a dial to it is refused.
  void start(bool serve = true) {
    auto identity = load_or_create_identity(folder / "Scripted.vlk");
    ASSERT_TRUE(identity);
    fingerprint = identity->fingerprint;
    auto tls = server_tls_config(*identity);
    ASSERT_TRUE(tls);
    auto bound = listen_on(*parse_socket_address("127.0.0.1:0"));
    ASSERT_TRUE(bound);
    at = *local_of(*bound);
    if (!serve) return;
    listener.emplace(std::move(*bound));
    play = std::thread([this, tls = std::move(*tls)] {
      for (std::uint32_t closed = 1; opening == Opening::secure_then_close && closed < closes; ++closed) {
        auto taken = accept_on(*listener);
        if (!taken) return;
        velk::ignore(TlsStream::accept(std::move(*taken), tls), "the link is closed at once either way");
      }
      auto taken = accept_on(*listener);
      if (!taken) return;
      if (opening == Opening::plain_text) {
        const std::string_view text = "HTTP/1.1 400 Bad Request\r\n\r\n";
        velk::ignore(::send(taken->fd(), text.data(), text.size(), MSG_NOSIGNAL),
                     "the desk fails the same whether it reads this or not");
        return;
      }
      auto stream = TlsStream::accept(std::move(*taken), tls);
      if (!stream || opening == Opening::secure_then_close) return;
      if (!write_frame(**stream, hello) || !answer) return;
      if (!read_frame(**stream)) return;
      welcome::Authenticated in{7, "Carl Clerk", false, std::nullopt, std::nullopt};
      if (!write_record(**stream, Welcome{in})) return;
      auto request = read_record<core::protocol::Request>(**stream);
      if (!request) return;
      velk::ignore(write_frame(**stream, answer(request->id)), "the desk's own reading is what is tested");
      done.get_future().wait_for(std::chrono::seconds{60});  // the link stays open
    });
  }
  ~ScriptedHost() {
    done.set_value();
    if (play.joinable()) play.join();
  }
};

std::string hello_text(std::uint32_t protocol) {
  Hello hello;
  hello.protocol = protocol;
  hello.server = "Front Desk";
  hello.database = "Shop";
  return core::json::to_text(hello);
}

// Whatever fails between a desk and its host, the person reads what happened and what to do in the
// program's words, naming the host, under a key the page translates; the journal's text keeps the
// layer's own detail.
TEST(DeskWords, EveryFailureOfTheLinkIsToldInWordsAndTheDetailIsKept) {
  using Opening = ScriptedHost::Opening;
  struct Case {
    const char* what;
    bool anyone_there;
    Opening opening;
    std::string hello;
    std::string_view key;
    std::string_view detail;
  };
  const Case cases[] = {
      {"nothing listens at the address", false, Opening::greets, "", "net.hostUnreachable", "io: "},
      {"something else answers, in plain text", true, Opening::plain_text, "", "net.notSecure", "tls: "},
      {"the secure link is closed before its greeting", true, Opening::secure_then_close, "", "net.hostClosed", "io: "},
      {"a greeting of another version", true, Opening::greets, hello_text(wire_protocol + 1), "net.versionMismatch",
       "speaks protocol 2"},
      {"a greeting that is no record", true, Opening::greets, "{\"protocol\":", "net.hostGarbled", "json: "},
  };
  // A link closed before the host answered is dialled again, soon here: the host closes each.
  DeskTimeouts timeouts;
  timeouts.crowd_tries = 3;
  timeouts.crowd_pause = std::chrono::milliseconds{1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    host.opening = c.opening;
    host.hello = c.hello;
    host.closes = timeouts.crowd_tries;
    host.start(c.anyone_there);
    auto paired = pair_with_code({host.at}, "123456", "desk-pc", std::nullopt, timeouts);
    ASSERT_FALSE(paired);
    const core::value::CommandError told = link_refusal(paired.error(), "Front Desk");
    const std::string words = core::value::command_error_text(told);
    ASSERT_NE(core::value::error_said(told), nullptr) << words;
    EXPECT_EQ(core::value::error_said(told)->key, c.key) << words;
    EXPECT_EQ(core::value::error_said(told)->params.at("host"), "Front Desk");
    EXPECT_NE(words.find("Front Desk"), std::string::npos) << words;
    for (std::string_view prefix : {"io:", "protocol:", "json:", "tls:"})
      EXPECT_EQ(words.find(prefix), std::string::npos) << words;
    EXPECT_NE(paired.error().text().find(c.detail), std::string::npos) << paired.error().text();
  }
}

// On a signed-in link, an answer the desk cannot read leaves it unable to say whether the host did
// what was asked, and the person is told exactly that; an answer it can read is simply taken.
TEST(DeskWords, AnAnswerTheDeskCannotReadIsToldAsNotKnowingWhetherItWasDone) {
  struct Case {
    const char* what;
    std::function<std::string(std::uint64_t)> answer;
    bool taken;
  };
  auto pong = [](std::uint64_t id) {
    return core::json::to_text(
        core::protocol::Reply{id, core::protocol::Response::make<core::protocol::ResponseKind::pong>({"hi"})});
  };
  const Case cases[] = {
      {"an answer under its own number", pong, true},
      {"an answer under another number", [&](std::uint64_t id) { return pong(id + 1); }, false},
      {"an answer that is no record", [](std::uint64_t) { return std::string("{\"id\":"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    host.hello = hello_text(wire_protocol);
    host.answer = c.answer;
    host.start();
    StoredPairing pairing;
    pairing.fingerprint = host.fingerprint;
    auto link = sign_in({host.at}, pairing, "clerk", PasswordText("correct horse"));
    ASSERT_TRUE(link) << link.error().text();
    auto got = link->send_command(command(R"({"command":"ping","args":{"token":"hi"}})"));
    EXPECT_EQ(got.has_value(), c.taken);
    if (got) continue;
    EXPECT_EQ(said_of(got.error()), "net.replyGarbled");
    const std::string words = core::value::command_error_text(got.error());
    EXPECT_NE(words.find("Front Desk answered in a way this computer could not follow, so it cannot tell whether"),
              std::string::npos)
        << words;
  }
}

// Each connection's thread holds a share of the host's state until it has ended: a stop that
// returned before them would leave their OpenSSL state to the process's exit, unfreed.
// How a desk's request stands is told on another link of the same person and computer, with the
// answer of a change, and to nobody else: the same person on another computer, or another person
// on this one, hears that nothing is known of it.
TEST_F(SharingHost, HowARequestStandsIsToldOnlyToItsOwnDesk) {
  add_table_of_names("t_names", "Names");
  start();
  const StoredPairing desk_pc = paired("desk-pc");
  const StoredPairing other_pc = paired("other-pc");
  auto first = sign_in(addresses, desk_pc, "boss", PasswordText("correct horse"));
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(first->link_number());
  const auto saved = first->send_command(command(
      R"({"command":"commit_edit","args":{"table":"t_names","edits":[{"edit":"insert","values":{"name":{"type":"text","value":"Ann"}}}]}})"));
  ASSERT_TRUE(saved) << core::value::command_error_text(saved.error());
  const std::uint64_t save_id = first->requests_sent();
  ASSERT_TRUE(first->send_command(command(R"({"command":"list_tables","args":null})")));
  const std::uint64_t reading_id = first->requests_sent();

  auto state_of = [&](HostLink& link, std::uint64_t id) {
    const auto told = link.send_command(
        core::protocol::Command::make<core::protocol::kinds::request_state>({*first->link_number(), id}));
    EXPECT_TRUE(told) << core::value::command_error_text(told.error());
    const auto* state = told ? told->data_if<core::protocol::ResponseKind::request_state>() : nullptr;
    return state ? *state : core::protocol::RequestState{};
  };
  auto again = sign_in(addresses, desk_pc, "boss", PasswordText("correct horse"));
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_NE(again->link_number(), first->link_number());
  const auto stored = state_of(*again, save_id);
  EXPECT_EQ(stored.progress, core::protocol::RequestProgress::ended);
  const auto kept = kept_answer(stored, save_id);
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::get<core::protocol::Response>(*kept), *saved) << "the very answer the save was given";
  EXPECT_EQ(state_of(*again, reading_id),
            (core::protocol::RequestState{core::protocol::RequestProgress::ended, std::nullopt}))
      << "a reading's answer is not kept: it is asked again";
  EXPECT_EQ(state_of(*again, reading_id + 1).progress, core::protocol::RequestProgress::unknown);

  auto elsewhere = sign_in(addresses, other_pc, "boss", PasswordText("correct horse"));
  auto clerk = sign_in(addresses, desk_pc, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(elsewhere && clerk);
  EXPECT_EQ(state_of(*elsewhere, save_id), core::protocol::RequestState{});
  EXPECT_EQ(state_of(*clerk, save_id), core::protocol::RequestState{});
}

TEST_F(SharingHost, StoppingJoinsEveryConnectionThread) {
  start();
  StoredPairing pairing = paired();
  auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(link);
  auto silent = connect_within(host->address(), std::chrono::seconds{5});  // still in its handshake
  ASSERT_TRUE(silent);
  host.reset();
  EXPECT_EQ(state.use_count(), 1);
}

// Desks reading side by side open a read lane for each reading; once the last of them has gone,
// the lanes beyond the first close and none keeps the file mapped.
TEST_F(SharingHost, OnceTheLastDeskHasGoneOneReadLaneIsLeft) {
  add_table_of_names("t_items", "Items");
  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(engine->database.connection.exec("INSERT INTO t_items (name) VALUES ('first')"));
  }
  settings.read_slice = std::chrono::milliseconds{50};
  start();
  StoredPairing pairing = paired();
  std::vector<HostLink> links;
  for (int i = 0; i < 3; ++i) {
    auto link = sign_in(addresses, pairing, "boss", PasswordText("correct horse"));
    ASSERT_TRUE(link) << link.error().text();
    links.push_back(std::move(*link));
  }
  // Each reading is held inside its snapshot until all three are, so each has a lane of its own.
  std::latch arrived(3);
  std::latch go(1);
  engine->read_lanes.in_snapshot = [&] {
    arrived.count_down();
    go.wait();
  };
  std::vector<std::future<std::uint64_t>> readings;
  for (HostLink& link : links) {
    readings.push_back(std::async(std::launch::async, [&link] {
      auto page = link.send_command(command(R"({"command":"query_rows","args":{"table":"t_items","limit":50}})"));
      const auto* rows = page ? page->data_if<core::protocol::ResponseKind::rows>() : nullptr;
      return rows ? rows->total : 0;
    }));
  }
  arrived.wait();
  go.count_down();
  for (auto& r : readings) EXPECT_EQ(r.get(), 1u);
  engine->read_lanes.in_snapshot = nullptr;
  ASSERT_EQ(engine->read_lanes.open_lanes(), 3u);
  EXPECT_TRUE(core::testing::process_maps(folder / "Office.vlk"));

  links.clear();
  const auto let_go = [&] {
    return engine->read_lanes.open_lanes() == 1 && !core::testing::process_maps(folder / "Office.vlk");
  };
  for (int i = 0; i < 400 && !let_go(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds{25});
  EXPECT_EQ(engine->read_lanes.open_lanes(), 1u);
  EXPECT_FALSE(core::testing::process_maps(folder / "Office.vlk"));
}

// The sign-ins' hashing memory: one buffer serves every sign-in (they hash one at a time), a
// wrong password and an unknown login as much as a right one; it goes back once it has waited
// unused ten seconds, with the desks still at work, and when the last desk has gone.
TEST_F(SharingHost, SignInsHashInOneKeptBufferGivenBackWhenUnused) {
  auto ahead = std::make_shared<std::atomic<std::int64_t>>(0);
  settings.now = [ahead] { return MonoClock::now() + std::chrono::seconds(ahead->load()); };
  settings.read_slice = std::chrono::milliseconds{50};
  start();
  EXPECT_EQ(state->sign_in_memory.mapped(), 0u);
  StoredPairing pairing = paired();
  std::vector<HostLink> links;
  for (int i = 0; i < 3; ++i) {
    auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
    ASSERT_TRUE(link) << link.error().text();
    links.push_back(std::move(*link));
  }
  EXPECT_FALSE(sign_in(addresses, pairing, "clerk", PasswordText("wrong horse")));
  EXPECT_FALSE(sign_in(addresses, pairing, "nobody", PasswordText("correct horse")));
  EXPECT_EQ(state->sign_in_memory.mapped(), 1u);
  auto mapped_becomes = [&](std::size_t n) {
    for (int i = 0; i < 400 && state->sign_in_memory.mapped() != n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds{25});
    return state->sign_in_memory.mapped() == n;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds{200});
  EXPECT_EQ(state->sign_in_memory.mapped(), 1u) << "kept while sign-ins may follow";
  ahead->store(11);
  EXPECT_TRUE(mapped_becomes(0)) << "given back after ten seconds unused";
  auto pong = links[0].send_command(command(R"({"command":"ping","args":{"token":"t"}})"));
  EXPECT_TRUE(pong) << "the desks work on";
  auto another = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(another) << another.error().text();
  links.push_back(std::move(*another));
  EXPECT_EQ(state->sign_in_memory.mapped(), 1u);
  links.clear();
  EXPECT_TRUE(mapped_becomes(0)) << "given back once the last desk has gone";
}

TEST(ReplyText, AnAnswerOverTheFrameLimitIsRefusedUnderItsNumber) {
  core::protocol::Reply huge{
      9, core::protocol::ReplyResult{core::value::CommandError::internal(std::string(frame_limit, 'x'))}};
  const std::string text = reply_text(huge);
  ASSERT_LT(text.size(), 1000u);
  auto back = core::json::from_text<core::protocol::Reply>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, 9u);
  EXPECT_NE(text.find("net.answerTooLarge"), std::string::npos);
  core::protocol::Reply small{3, core::protocol::ReplyResult{core::value::CommandError::internal("x")}};
  EXPECT_EQ(reply_text(small), core::json::to_text(small));
}

TEST_F(SharingHost, ADeskInAnotherProcessPairsSignsInAndRuns) {
  start();
  auto code = new_pairing_code(*state);
  ASSERT_TRUE(code);
  const auto input = folder / "in.txt";
  const auto output = folder / "out.txt";
  std::ofstream(input) << R"({"command":"ping","args":{"token":"two"}})" << "\n"
                       << R"({"command":"list_tables"})" << "\n";
  const std::string line = fmt::format(
      "VELK_DESK_PASSWORD='correct horse' '{}' --host {} --fingerprint {} --code {} --login clerk <'{}' >'{}' 2>&1",
      desk_program(), host->address().text(), state->identity.fingerprint, *code, input.string(), output.string());
  const int status = std::system(line.c_str());
  std::ifstream in(output);
  std::stringstream got;
  got << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << got.str();
  EXPECT_EQ(got.str(),
            "signed in as Carl Clerk\n"
            R"({"Ok":{"response":"pong","data":{"token":"two"}}})"
            "\n"
            R"({"Ok":{"response":"tables","data":[]}})"
            "\n");
}

TEST_F(SharingHost, ADeskRefusesWhatAnOlderHostCannotDoAndSendsNothing) {
  settings.own_version = *core::compat::parse_desk_version("1.6.0");
  start();
  StoredPairing pairing = paired();
  auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(link) << link.error().text();
  EXPECT_EQ(link->host_version(), "1.6.0");
  auto refused = link->send_command(command(R"({"command":"list_choices","args":{"table":"t","field":"f"}})"));
  ASSERT_FALSE(refused);
  const auto* invalid = std::get_if<core::value::command_error::Invalid>(&refused.error().kind);
  ASSERT_NE(invalid, nullptr);
  ASSERT_TRUE(invalid->said);
  EXPECT_EQ(invalid->said->key, "net.olderHost");
  EXPECT_EQ(link->requests_sent(), 0u);
  EXPECT_TRUE(link->send_command(command(R"({"command":"ping","args":{"token":"t"}})")));
  EXPECT_EQ(link->requests_sent(), 1u);
}

// Behind an import's turn a desk of this release is told whose import holds the host, at once and
// with nothing of its request run; a desk before it, which cannot read that answer, waits in line
// as it always did. Both are served once the turn ends.
TEST_F(SharingHost, BehindAnImportADeskIsToldWhoseItIsAndAnOlderDeskWaits) {
  start();
  StoredPairing pairing = paired();
  auto told = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(told) << told.error().text();
  auto older = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"), {}, "1.7.4");
  ASSERT_TRUE(older) << older.error().text();
  const auto ping = command(R"({"command":"ping","args":{"token":"t"}})");
  std::future<core::engine::Answer> waiting;
  {
    core::engine::EngineTurn turn(*engine, {"Ana", "Orders"});
    auto answer = told->send_command(ping);
    ASSERT_FALSE(answer);
    EXPECT_EQ(core::value::command_error_text(answer.error()),
              "conflict: Waiting for Ana's import into Orders to finish…");
    const auto* said = core::value::error_said(answer.error());
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->key, "net.importRunning");
    EXPECT_EQ(said->params.at("holder"), "Ana");
    EXPECT_EQ(said->params.at("table"), "Orders");
    EXPECT_TRUE(core::engine::is_waiting_for_turn(answer.error()));

    waiting = std::async(std::launch::async, [&] { return older->send_command(ping); });
    while (engine->mutex().waiting() == 0) std::this_thread::yield();
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  }
  EXPECT_FALSE(engine->turn_for.held()) << "the turn forgets its holder as it ends";
  EXPECT_TRUE(waiting.get());
  EXPECT_TRUE(told->send_command(ping));
  // A turn nobody named (the engine taken for anything else) makes a desk wait, never refuses it.
  std::future<core::engine::Answer> behind_a_turn;
  {
    core::engine::EngineTurn turn(*engine);
    behind_a_turn = std::async(std::launch::async, [&] { return told->send_command(ping); });
    while (engine->mutex().waiting() == 0) std::this_thread::yield();
  }
  EXPECT_TRUE(behind_a_turn.get());
}

// The older desks of testdata/older-desks, played by the test desk in another process: it sends
// each request as written, over TLS, and the host keeps what the request leaves out.
TEST_F(SharingHost, AnOlderDeskInAnotherProcessKeepsWhatItCannotSee) {
  add_table_of_names("t_people", "People");
  start();
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream cases_file(std::string(top ? top : ".") + "/testdata/older-desks/cases.json");
  std::stringstream cases_text;
  cases_text << cases_file.rdbuf();
  auto cases = core::json::parsed_value_from_text(cases_text.str());
  ASSERT_TRUE(cases);
  const auto* setup = core::json::member_of(*cases, "setup");
  ASSERT_NE(setup, nullptr);
  for (const auto& c : std::get<core::json::Content::Seq>(setup->node)) {
    auto made = core::protocol::command_from_parsed_value(c);
    ASSERT_TRUE(made);
    auto done = core::engine::handle_request(*engine, core::access::Caller{"Here", 0, false, true}, *made);
    ASSERT_TRUE(done) << core::value::command_error_text(done.error());
  }
  auto code = new_pairing_code(*state);
  ASSERT_TRUE(code);
  const auto input = folder / "in.txt";
  const auto output = folder / "out.txt";
  // The 1.6.0 desk moves the field of the styled form and sends the web-page step without its page.
  std::ofstream(input)
      << R"(raw {"command":"save_form","args":{"table":"t_people","rename_from":"Card","form":{"name":"Card","width":96,)"
      << R"("when_opened":null,"when_new":null,"items":[{"item":"field","field":"name","at":{"x":2,"y":1,"w":10,"h":2},)"
      << R"("label":null,"label_at":"left"},{"item":"button","label":"Save page","at":{"x":0,"y":4,"w":8,"h":2},)"
      << R"("steps":[{"step":"export_records"}]}]}}})" << "\n"
      << R"(raw {"command":"save_macro","args":{"table":"t_people","rename_from":"Publish","macro":{"name":"Publish",)"
      << R"("steps":[{"step":"export_records"}]}}})"
      << "\n"
      // The desk's own check is only advice: a command this host does not know is refused here too.
      << R"(raw {"command":"from_the_future","args":{"x":1}})" << "\n";
  const std::string line = fmt::format(
      "VELK_DESK_PASSWORD='correct horse' '{}' --host {} --fingerprint {} --code {} --login boss --desk-version 1.6.0 "
      "<'{}' >'{}' 2>&1",
      desk_program(), host->address().text(), state->identity.fingerprint, *code, input.string(), output.string());
  const int status = std::system(line.c_str());
  std::ifstream in(output);
  std::stringstream got;
  got << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << got.str();
  EXPECT_NE(got.str().find(R"({"Ok":{"response":"form")"), std::string::npos) << got.str();
  EXPECT_NE(got.str().find("design.olderDeskWebPageMacro"), std::string::npos) << got.str();
  // From a desk older than the host, a command the host does not know is no newer Velkora's.
  EXPECT_NE(got.str().find("net.unreadableRequest"), std::string::npos) << got.str();
  std::lock_guard lock(engine->mutex());
  const auto form = engine->database.connection.first_text("SELECT definition FROM _sys_forms WHERE name = 'Card'");
  ASSERT_TRUE(form && *form);
  for (const char* kept : {R"("x":2,"y":1)", R"("style_name":"Big")", R"("read_only":true)", "/tmp/people.html"}) {
    EXPECT_NE((*form)->find(kept), std::string::npos) << kept << " in " << **form;
  }
  const auto macro =
      engine->database.connection.first_text("SELECT definition FROM _sys_macros WHERE name = 'Publish'");
  ASSERT_TRUE(macro && *macro);
  EXPECT_NE((*macro)->find("/tmp/two.html"), std::string::npos);
}

// What a program of the release before this one sends and reads (testdata/versions/earlier_release.json).
struct EarlierRelease {
  std::string name;
  std::string version;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>>
      members;                                 // of the commands named, the ones it reads
  std::set<std::string, std::less<>> notices;  // the kinds its desk's news reader takes
};

std::vector<EarlierRelease> earlier_releases() {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream file(std::string(top ? top : ".") + "/testdata/versions/earlier_release.json");
  std::stringstream text;
  text << file.rdbuf();
  auto parsed = core::json::parsed_value_from_text(text.str());
  EXPECT_TRUE(parsed) << "testdata/versions/earlier_release.json";
  std::vector<EarlierRelease> out;
  const auto* releases = parsed ? core::json::member_of(*parsed, "releases") : nullptr;
  if (releases == nullptr) return out;
  const auto texts = [](const core::json::Content* list) {
    std::set<std::string, std::less<>> got;
    for (const auto& item : std::get<core::json::Content::Seq>(list->node))
      got.insert(std::get<std::string>(item.node));
    return got;
  };
  const auto text_of = [](const core::json::Content& r, std::string_view key) {
    return std::get<std::string>(core::json::member_of(r, key)->node);
  };
  for (const auto& r : std::get<core::json::Content::Seq>(releases->node)) {
    EarlierRelease release{text_of(r, "name"), text_of(r, "version"), {}, texts(core::json::member_of(r, "notices"))};
    for (const auto& [command, known] : std::get<core::json::Content::Map>(core::json::member_of(r, "members")->node))
      release.members[command] = texts(&known);
    out.push_back(std::move(release));
  }
  EXPECT_FALSE(out.empty());
  return out;
}

// The member `key` of an object, to change.
core::json::Content* member_to_change(core::json::Content& object, std::string_view key) {
  auto* members = std::get_if<core::json::Content::Map>(&object.node);
  if (members == nullptr) return nullptr;
  const auto found = std::ranges::find(*members, key, &core::json::ContentMember::first);
  return found == members->end() ? nullptr : &found->second;
}

// A request ({"id", "command": {"command", "args"}}) as the release's host reads it: of a command
// the fixture names, the members its reader knows, and none of those it reads past.
std::string read_as_release(const EarlierRelease& release, std::string_view body) {
  auto request = core::json::parsed_value_from_text(body);
  auto* command = request ? member_to_change(*request, "command") : nullptr;
  const auto* name = command ? core::json::member_of(*command, "command") : nullptr;
  const auto* text = name ? std::get_if<std::string>(&name->node) : nullptr;
  const auto known = text ? release.members.find(*text) : release.members.end();
  auto* args = known != release.members.end() ? member_to_change(*command, "args") : nullptr;
  auto* members = args ? std::get_if<core::json::Content::Map>(&args->node) : nullptr;
  if (members == nullptr) return std::string(body);
  std::erase_if(*members, [&](const core::json::ContentMember& arg) { return !known->second.contains(arg.first); });
  return core::json::content_text(*request);
}

std::vector<std::string> notice_kinds(const core::engine::Answer& answer) {
  std::vector<std::string> kinds;
  const auto* news = answer ? answer->data_if<core::protocol::ResponseKind::news>() : nullptr;
  EXPECT_NE(news, nullptr) << (answer ? "" : core::value::command_error_text(answer.error()));
  if (news == nullptr) return kinds;
  for (const auto& notice : news->notices) {
    auto written = core::json::parsed_value_from_text(core::json::to_text(notice));
    kinds.push_back(std::get<std::string>(core::json::member_of(*written, "notice")->node));
  }
  return kinds;
}

std::string said_of(const core::engine::Answer& answer) { return answer ? "" : said_of(answer.error()); }

// An office updating one computer at a time, on a database that has lived: this build's desk at a
// host of the release before it (this build's host announcing that release's version and reading
// past the members its reader did not know), and that release's desk at this build's host, its
// version and its news reader as the fixture has them.
struct MidUpdate : SharingHost {
  // The host's file is the lived-in database, not the fresh one of SharingHost.
  void SetUp() override {
    auto db = core::db::create_database_file(folder / "Office.vlk", "Office");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->connection.exec(core::testing::people_setup));
    ASSERT_TRUE(
        core::people::add_user(db->connection, "boss", "Bea Boss", PasswordText("correct horse"), "Administrator"));
    engine = core::engine::new_engine(std::move(*db));
    const core::engine::LivedIn lived = core::engine::live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
    keep_report_lines();
  }

  void stop() {
    host.reset();
    state.reset();
  }

  // Ann, whose orders the lived-in database holds, as stored: her name and her record's version.
  std::pair<std::string, std::int64_t> person(std::int64_t id) {
    std::lock_guard lock(engine->mutex());
    const auto& db = engine->database.connection;
    const std::string where = fmt::format(" FROM t_people WHERE \"_id\" = {}", id);
    return {db.first_text("SELECT name" + where).value().value_or("(gone)"),
            db.first_int64("SELECT \"_version\"" + where).value().value_or(-1)};
  }
  std::string rename(std::int64_t id, std::string_view name, std::string_view more = "") {
    return fmt::format(
        R"({{"command":"commit_edit","args":{{"table":"t_people","edits":[{{"edit":"update","id":{},"version":{},)"
        R"("values":{{"name":{{"type":"text","value":"{}"}}}}}}]{}}}}})",
        id, person(id).second, name, more);
  }
  std::string delete_refusing_stranding(std::int64_t id) {
    return fmt::format(
        R"({{"command":"commit_edit","args":{{"table":"t_people","edits":[{{"edit":"delete","id":{},"version":{}}}],)"
        R"("refuse_stranding":true}}}})",
        id, person(id).second);
  }
};

TEST_F(MidUpdate, ThisDeskSendsAnEarlierHostNoMemberItWouldReadPast) {
  for (const EarlierRelease& release : earlier_releases()) {
    SCOPED_TRACE(release.name);
    settings.own_version = *core::compat::parse_desk_version(release.version);
    settings.read_request_as = [release](std::string_view body) { return read_as_release(release, body); };
    start();
    auto link = sign_in(addresses, paired(), "boss", PasswordText("correct horse"));
    ASSERT_TRUE(link) << link.error().text();
    EXPECT_EQ(link->host_version(), release.version);
    const auto before = person(1);
    // The update import's check tries the run's edits and takes them back: that host would keep them.
    EXPECT_EQ(said_of(link->send_command(command(rename(1, "Ann Rehearsed", R"(,"rehearse":true)")))), "net.olderHost");
    // A deletion that must not strand Ann's orders: a host that reads past the ask would strand them.
    EXPECT_EQ(said_of(link->send_command(command(delete_refusing_stranding(1)))), "net.olderHost");
    EXPECT_EQ(link->requests_sent(), 0u);
    EXPECT_EQ(person(1), before);
    // What the person confirms is stored there as it always was.
    const auto confirmed = link->send_command(command(rename(1, "Ann Confirmed")));
    ASSERT_TRUE(confirmed) << core::value::command_error_text(confirmed.error());
    EXPECT_EQ(person(1).first, "Ann Confirmed");
    stop();
  }

  // This build's host is sent both, and keeps neither.
  settings.own_version = core::compat::own_desk_version();
  settings.read_request_as = {};
  start();
  auto link = sign_in(addresses, paired(), "boss", PasswordText("correct horse"));
  ASSERT_TRUE(link) << link.error().text();
  EXPECT_EQ(link->host_version(), core::db::program_version);
  const auto before = person(1);
  const auto rehearsed = link->send_command(command(rename(1, "Ann Rehearsed", R"(,"rehearse":true)")));
  EXPECT_TRUE(rehearsed) << core::value::command_error_text(rehearsed.error());
  EXPECT_EQ(said_of(link->send_command(command(delete_refusing_stranding(1)))), "record.strands");
  EXPECT_EQ(link->requests_sent(), 2u);
  EXPECT_EQ(person(1), before);
}

TEST_F(MidUpdate, AnEarlierDeskReadsItsNewsThroughAStagedRestore) {
  start();
  const StoredPairing pairing = paired();
  auto today = sign_in(addresses, pairing, "boss", PasswordText("correct horse"));
  ASSERT_TRUE(today) << today.error().text();
  for (const EarlierRelease& release : earlier_releases()) {
    SCOPED_TRACE(release.name);
    auto earlier = sign_in(addresses, pairing, "boss", PasswordText("correct horse"), {}, release.version);
    ASSERT_TRUE(earlier) << earlier.error().text();
    const std::uint64_t seen = engine->latest_notice_number();
    const auto waiting_before = core::engine::hold_for_staging(*engine);
    core::engine::staging_ended(*engine, waiting_before, std::string("2027-01-02 09:30:00"));
    // Its save is refused in words while the restore waits, and nothing of it is written.
    const auto bob = person(2);
    EXPECT_EQ(said_of(earlier->send_command(command(rename(2, "Bob Lost")))), "backup.restoreWaiting");
    EXPECT_EQ(person(2), bob);
    core::engine::note_restore_withdrawn(*engine);
    // Another desk's change, once the restore was withdrawn, reaches it.
    ASSERT_TRUE(today->send_command(command(rename(2, "Bob " + release.version))));

    const auto catch_up = command(fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})", seen));
    const std::vector<std::string> heard = notice_kinds(earlier->send_command(catch_up));
    for (const std::string& kind : heard) EXPECT_TRUE(release.notices.contains(kind)) << kind;
    EXPECT_NE(std::ranges::find(heard, "row_changed"), heard.end());
    // This build's desk hears all of it.
    EXPECT_EQ(notice_kinds(today->send_command(catch_up)),
              (std::vector<std::string>{"restore_waiting", "restore_withdrawn", "row_changed"}));
  }
}

}  // namespace host_test
}  // namespace velk::net
