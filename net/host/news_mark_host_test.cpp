// The mark each desk is numbered on, over TLS on loopback on a database that has lived: a clerk whose
// role keeps Bob out of sight and hides the salaries is neither pushed nor told nor given a higher
// mark for a change of Bob, five lock cycles on him and a change of Ann's salary, and is pushed
// exactly one more for a change of Ann's name; a person who sees the whole table and an
// administrator are pushed and numbered for every one, as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/db/files/create_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/engine/hidden_designs_testing.hpp"
#include "core/engine/state/turn_holder.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response.hpp"
#include "core/value/errors/command_error.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/hidden_designs_host_testing.hpp"
#include "net/host/host.hpp"

namespace velk::net {
namespace news_mark_host_test {

using core::people::PasswordText;

// The highest number pushed to the link: as soon as one reaches `want`, or after `waits` waits for
// a push (two outlast the host's slice between looks at the news), 0 when nothing came.
std::uint64_t pushed(HostLink& link, std::uint64_t want, int waits = 8) {
  std::uint64_t high = 0;
  for (int i = 0; i < waits && high < want; ++i) {
    auto got = link.wait_for_push();
    EXPECT_TRUE(got);
    if (got && *got) high = std::max(high, **got);
  }
  return high;
}

// Starts the office's host on loopback and pairs one desk with it.
void pair_a_desk(HiddenDesignsHost& office, std::optional<StoredPairing>& pairing) {
  ASSERT_NO_FATAL_FAILURE(start_hidden_designs_host(office));
  auto code = new_pairing_code(*office.state);
  ASSERT_TRUE(code);
  auto paired = pair_with_code(office.addresses, *code, "desk-pc", std::nullopt);
  ASSERT_TRUE(paired) << paired.error().text();
  pairing.emplace(std::move(*paired));
}

TEST(NewsMarksAtADesk, AClerkIsPushedAndNumberedOnlyOnNewsItMayHear) {
  HiddenDesignsHost office;
  std::optional<StoredPairing> pairing;
  ASSERT_NO_FATAL_FAILURE(pair_a_desk(office, pairing));
  const auto desk_of = [&](std::string_view login) {
    auto link = sign_in(office.addresses, *pairing, std::string(login),
                        PasswordText(core::engine::hidden_designs_password), {});
    EXPECT_TRUE(link) << login << ": " << (link ? "" : link.error().text());
    return link;
  };
  auto clerk = desk_of("carl");
  auto full = desk_of("fay");
  auto boss = desk_of("boss");
  ASSERT_TRUE(clerk && full && boss);
  core::engine::Engine& engine = *office.engine;
  const auto caught_up = [](HostLink& link, std::uint64_t seen) {
    auto answered = link.send_command(core::protocol::Command::make<core::protocol::kinds::catch_up>({seen}));
    EXPECT_TRUE(answered);
    const auto* news = answered ? answered->data_if<core::protocol::ResponseKind::news>() : nullptr;
    return news != nullptr ? *news : core::protocol::News{};
  };
  const auto owner = [&](const std::string& request) {
    const std::string told = core::engine::handle_request_text(engine, core::testing::full_caller, request);
    EXPECT_FALSE(told.starts_with(R"({"error")")) << request << " -> " << told;
  };
  const auto id_of = [&](std::string_view name) {
    auto id =
        engine.database.connection.first_int64(R"(SELECT "_id" FROM t_people WHERE name = ?1)", std::string(name));
    return id && *id ? **id : -1;
  };
  const auto change = [&](std::int64_t id, std::string_view value) {
    auto version = engine.database.connection.first_int64(R"(SELECT "_version" FROM t_people WHERE "_id" = ?1)", id);
    owner(fmt::format(R"({{"command":"commit_edit","args":{{"table":"t_people","edits":[{{"edit":"update","id":{},)"
                      R"("version":{},"values":{{{}}}}}]}}}})",
                      id, version && *version ? **version : -1, value));
  };
  HostLink* const desks[] = {&*clerk, &*full, &*boss};
  std::map<HostLink*, std::uint64_t> seen;
  for (HostLink* desk : desks) seen[desk] = caught_up(*desk, 0).high;

  // Bob, out of the clerk's sight: a change and five lock cycles; and Ann's salary, which the
  // clerk's role hides: twelve notices.
  const std::int64_t bob = id_of("Bob");
  const std::int64_t ann = id_of("Ann");
  change(bob, R"("salary":{"type":"integer","value":21})");
  for (int i = 0; i < 5; ++i) {
    owner(fmt::format(R"({{"command":"lock_record","args":{{"table":"t_people","id":{}}}}})", bob));
    owner(fmt::format(R"({{"command":"unlock_record","args":{{"table":"t_people","id":{}}}}})", bob));
  }
  change(ann, R"("salary":{"type":"integer","value":11})");
  // Waited out: nothing above the clerk's mark comes (a push of what came as it signed in may).
  EXPECT_LE(pushed(*clerk, std::numeric_limits<std::uint64_t>::max(), 2), seen[&*clerk]);
  const core::protocol::News quiet = caught_up(*clerk, seen[&*clerk]);
  EXPECT_EQ(quiet.high, seen[&*clerk]);
  EXPECT_TRUE(quiet.notices.empty());
  for (HostLink* desk : {&*full, &*boss}) {
    EXPECT_EQ(pushed(*desk, seen[desk] + 12), seen[desk] + 12);
    EXPECT_EQ(caught_up(*desk, seen[desk]).high, seen[desk] + 12);
  }

  // Ann's name, in sight: one more for the clerk, told of it alone; thirteen for the others, who
  // lose none.
  change(ann, R"("name":{"type":"text","value":"Anne"})");
  EXPECT_EQ(pushed(*clerk, seen[&*clerk] + 1), seen[&*clerk] + 1);
  const core::protocol::News heard = caught_up(*clerk, seen[&*clerk]);
  EXPECT_EQ(heard.high, seen[&*clerk] + 1);
  const std::vector<core::protocol::Notice> ann_changed{core::protocol::notice::RowChanged{"t_people", ann}};
  EXPECT_EQ(heard.notices, ann_changed);
  EXPECT_TRUE(caught_up(*clerk, heard.high).notices.empty()) << "resumed from its mark, told nothing again";
  for (HostLink* desk : {&*full, &*boss}) {
    EXPECT_EQ(pushed(*desk, seen[desk] + 13), seen[desk] + 13);
    const core::protocol::News all = caught_up(*desk, seen[desk]);
    EXPECT_EQ(all.high, seen[desk] + 13);
    EXPECT_EQ(all.notices.size(), 13u);
  }
}

// Two others taking the engine's lock in turn, each handing it to the other, keep it from ever
// being free, as desks busy saving do: a quiet clerk's desk is still pushed a change it may hear,
// having waited its turn in line; while an import holds the engine's turn, it is not, and its
// connection goes on serving the desk.
TEST(NewsMarksAtADesk, AQuietDeskIsPushedWhileOthersKeepTheLockBusy) {
  HiddenDesignsHost office;
  std::optional<StoredPairing> pairing;
  ASSERT_NO_FATAL_FAILURE(pair_a_desk(office, pairing));
  auto clerk = sign_in(office.addresses, *pairing, "carl", PasswordText(core::engine::hidden_designs_password), {});
  ASSERT_TRUE(clerk) << clerk.error().text();
  core::engine::Engine& engine = *office.engine;
  auto answered = clerk->send_command(core::protocol::Command::make<core::protocol::kinds::catch_up>({0}));
  ASSERT_TRUE(answered);
  const std::uint64_t seen = answered->data_if<core::protocol::ResponseKind::news>()->high;
  const auto rename_ann = [&](std::string_view name) {
    auto version = engine.database.connection.first_int64(R"(SELECT "_version" FROM t_people WHERE name LIKE 'Ann%')");
    auto id = engine.database.connection.first_int64(R"(SELECT "_id" FROM t_people WHERE name LIKE 'Ann%')");
    const std::string told = core::engine::handle_request_text(
        engine, core::testing::full_caller,
        fmt::format(R"({{"command":"commit_edit","args":{{"table":"t_people","edits":[{{"edit":"update","id":{},)"
                    R"("version":{},"values":{{"name":{{"type":"text","value":"{}"}}}}}}]}}}})",
                    **id, **version, name));
    EXPECT_FALSE(told.starts_with(R"({"error")")) << told;
  };
  std::atomic<bool> busy{true};
  std::vector<std::thread> others;
  for (int i = 0; i < 2; ++i) {
    others.emplace_back([&] {
      while (busy.load()) {
        std::scoped_lock hold(engine.mutex());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  rename_ann("Anne");
  EXPECT_EQ(pushed(*clerk, seen + 1), seen + 1) << "pushed, the lock never free";

  engine.turn_for.hold({"Ina", "People"});
  rename_ann("Annie");
  EXPECT_EQ(pushed(*clerk, seen + 2, 3), 0u) << "not pushed while an import holds the turn";
  answered = clerk->send_command(core::protocol::Command::make<core::protocol::kinds::catch_up>({seen}));
  EXPECT_TRUE(answered || core::engine::is_waiting_for_turn(answered.error()))
      << "the desk's connection goes on serving it: " << core::value::command_error_text(answered.error());
  engine.turn_for.clear();
  EXPECT_EQ(pushed(*clerk, seen + 2), seen + 2) << "pushed once the turn ended";
  busy = false;
  for (std::thread& t : others) t.join();
}

}  // namespace news_mark_host_test
}  // namespace velk::net
