// A real host on loopback TLS: pairing, signing in, requests, pushes, refusals, and a desk in a
// second process.
#include "net/host/host.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/db/create_database.hpp"
#include "core/db/test_folder.hpp"
#include "core/engine/engine.hpp"
#include "core/people/accounts.hpp"
#include "core/people/devices.hpp"
#include "core/people/sign_in_log.hpp"
#include "core/protocol/command_json.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/reply_text.hpp"
#include "net/wire/frame.hpp"

namespace velk::net {
namespace host_test {

using core::PasswordText;

core::Command command(std::string_view text) {
  auto c = core::command_from_text(text);
  EXPECT_TRUE(c) << text;
  return *c;
}

std::string said_key(const NetError& e) {
  const auto* refused = e.as<net_error::Refused>();
  return refused && refused->said ? refused->said->key : "";
}

struct SharingHost : ::testing::Test {
  core::testing::TestFolder folder;
  std::shared_ptr<core::Engine> engine;
  std::shared_ptr<HostState> state;
  std::optional<HostHandle> host;
  std::vector<SocketAddress> addresses;
  // Shared with the detached connection threads, which may outlive the test.
  struct Lines {
    std::mutex lock;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Lines> report = std::make_shared<Lines>();
  HostSettings settings;

  void SetUp() override {
    const auto path = folder / "Office.vlk";
    auto db = core::create_database_file(path, "Office");
    ASSERT_TRUE(db);
    ASSERT_TRUE(core::add_user(db->connection, "clerk", "Carl Clerk", PasswordText("correct horse"), "User"));
    engine = core::new_engine(std::move(*db));
    settings.report_line = [report = report](std::string_view line) {
      std::lock_guard lock(report->lock);
      report->lines.emplace_back(line);
    };
  }

  void start() {
    auto identity = load_or_create_identity(folder / "Office.vlk");
    ASSERT_TRUE(identity);
    auto tls = server_tls_config(*identity);
    ASSERT_TRUE(tls);
    state = std::make_shared<HostState>(*identity, "host-pc", folder / "Office.vlk", engine, *tls, settings);
    auto listener = listen_on(*parse_socket_address("127.0.0.1:0"));
    ASSERT_TRUE(listener);
    auto started = start_listener(std::move(*listener), state);
    ASSERT_TRUE(started);
    host.emplace(std::move(*started));
    addresses = {host->address()};
  }

  StoredPairing paired() {
    auto code = new_pairing_code(*state);
    EXPECT_TRUE(code);
    auto pairing = pair_with_code(addresses, *code, "desk-pc", std::nullopt);
    EXPECT_TRUE(pairing) << pairing.error().text();
    return *pairing;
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
  ASSERT_TRUE(pong) << core::command_error_text(pong.error());
  EXPECT_EQ(core::json::to_text(*pong), R"({"response":"pong","data":{"token":"abc"}})");
  // A person with the plain User role may not rename the database.
  auto denied = link->send_command(command(R"({"command":"rename_database","args":{"display_name":"X"}})"));
  ASSERT_FALSE(denied);

  const auto desks = host_connected_desks(*state);
  ASSERT_EQ(desks.size(), 1u);
  EXPECT_EQ(desks[0].person, "Carl Clerk");
  EXPECT_EQ(desks[0].device, "desk-pc");
  EXPECT_EQ(desks[0].address, "127.0.0.1");

  // Every try at the host is in the sign-in log, newest first.
  std::lock_guard lock(engine->mutex());
  auto log = core::read_sign_ins(engine->database.connection, std::nullopt, 0);
  ASSERT_TRUE(log);
  const std::string text = core::json::to_text(*log);
  EXPECT_NE(text.find(R"("outcome":"wrong_password")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("outcome":"ok")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("address":"127.0.0.1")"), std::string::npos) << text;
}

TEST_F(SharingHost, AnotherCertificateIsRefusedByThePin) {
  start();
  StoredPairing pairing = paired();
  pairing.fingerprint = std::string(64, '0');
  auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().text(), "this is not the computer you paired with — its identity has changed");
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

TEST_F(SharingHost, RevokedDevicesAndUnknownCommands) {
  start();
  StoredPairing pairing = paired();
  auto dialed = dial_host(addresses, pairing.fingerprint);
  ASSERT_TRUE(dialed);
  ASSERT_TRUE(write_record(*dialed->link.stream,
                           Greeting{greeting::Authenticate{pairing.device_token, "clerk", PasswordText("correct horse"),
                                                           std::nullopt}}));
  auto welcome = dialed->link.next_frame();
  ASSERT_TRUE(welcome);
  // A command this host does not know is answered under its number, and the connection stays.
  ASSERT_TRUE(write_frame(*dialed->link.stream, R"({"id":5,"command":{"command":"from_the_future","args":{}}})"));
  auto reply = record_from_body<core::Reply>(*dialed->link.next_frame());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->id, 5u);
  EXPECT_NE(core::json::to_text(*reply).find("net.unknownCommand"), std::string::npos);
  ASSERT_TRUE(write_record(*dialed->link.stream, core::Request{6, command(R"({"command":"ping","args":{"token":"t"}})")}));
  reply = record_from_body<core::Reply>(*dialed->link.next_frame());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->id, 6u);

  {
    std::lock_guard lock(engine->mutex());
    ASSERT_TRUE(core::revoke_device_by_token(engine->database.connection, pairing.device_token));
  }
  ASSERT_TRUE(write_record(*dialed->link.stream, core::Request{7, command(R"({"command":"ping","args":{"token":"t"}})")}));
  reply = record_from_body<core::Reply>(*dialed->link.next_frame());
  ASSERT_TRUE(reply);
  EXPECT_NE(core::json::to_text(*reply).find("denied.deviceRevoked"), std::string::npos);
  auto again = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_FALSE(again);
  EXPECT_EQ(said_key(again.error()), "signIn.notPaired");
}

TEST_F(SharingHost, ChangesReachTheWatcherAsPushes) {
  start();
  StoredPairing pairing = paired();
  auto link = sign_in(addresses, pairing, "clerk", PasswordText("correct horse"));
  ASSERT_TRUE(link);
  auto high = std::make_shared<std::atomic<std::uint64_t>>(0);
  {
    ClientWatcher watcher(std::move(*link), high);
    const core::Caller here{"Here", 0, false, true};
    ASSERT_TRUE(core::handle_request(*engine, here, command(R"({"command":"rename_database","args":{"display_name":"Shop"}})")));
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
  ASSERT_TRUE(write_record(*dialed->link.stream,
                           Greeting{greeting::Authenticate{pairing.device_token, "clerk", PasswordText("correct horse"),
                                                           std::nullopt}}));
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

TEST_F(SharingHost, PendingHandshakesAreCapped) {
  settings.max_pending_handshakes = 1;
  start();
  // A peer that connects and says nothing holds the one place.
  auto silent = connect_within(host->address(), std::chrono::seconds{5});
  ASSERT_TRUE(silent);
  std::this_thread::sleep_for(std::chrono::milliseconds{100});
  EXPECT_FALSE(dial_host(addresses, std::nullopt));
  silent = Socket{};
  bool dialled = false;
  for (int i = 0; i < 100 && !dialled; ++i) {
    dialled = dial_host(addresses, std::nullopt).has_value();
    if (!dialled) std::this_thread::sleep_for(std::chrono::milliseconds{50});
  }
  EXPECT_TRUE(dialled);
}

TEST(ReplyText, AnAnswerOverTheFrameLimitIsRefusedUnderItsNumber) {
  core::Reply huge{9, core::ReplyResult{core::CommandError::internal(std::string(frame_limit, 'x'))}};
  const std::string text = reply_text(huge);
  ASSERT_LT(text.size(), 1000u);
  auto back = core::json::from_text<core::Reply>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, 9u);
  EXPECT_NE(text.find("net.answerTooLarge"), std::string::npos);
  core::Reply small{3, core::ReplyResult{core::CommandError::internal("x")}};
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
      VELK_DESK_PROGRAM, host->address().text(), state->identity.fingerprint, *code, input.string(), output.string());
  const int status = std::system(line.c_str());
  std::ifstream in(output);
  std::stringstream got;
  got << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << got.str();
  EXPECT_EQ(got.str(), "signed in as Carl Clerk\n"
                       R"({"Ok":{"response":"pong","data":{"token":"two"}}})" "\n"
                       R"({"Ok":{"response":"tables","data":[]}})" "\n");
}

}  // namespace host_test
}  // namespace velk::net
