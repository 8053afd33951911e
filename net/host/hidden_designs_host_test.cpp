// A clerk at a desk, over TLS on loopback, reaching the owner's designs that read what the clerk's
// role hides, from this release and from earlier ones, beside an administrator and a person who sees
// everything at desks of their own.
#include <gtest/gtest.h>

#include <string>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/hidden_designs_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/command_json.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/hidden_designs_host_testing.hpp"
#include "net/host/host.hpp"

namespace velk::net {
namespace hidden_designs_host_test {

using core::people::PasswordText;

TEST(HiddenDesignsAtADesk, TheClerkIsAnsweredInSightAndEveryoneWhoSeesAllAsBefore) {
  HiddenDesignsHost office;
  ASSERT_NO_FATAL_FAILURE(start_hidden_designs_host(office));
  auto code = new_pairing_code(*office.state);
  ASSERT_TRUE(code);
  auto pairing = pair_with_code(office.addresses, *code, "desk-pc", std::nullopt);
  ASSERT_TRUE(pairing) << pairing.error().text();
  const auto desk_of = [&](std::string_view login, std::string_view version = core::db::program_version) {
    auto link = sign_in(office.addresses, *pairing, std::string(login),
                        PasswordText(core::engine::hidden_designs_password), {}, version);
    EXPECT_TRUE(link) << login << ": " << (link ? "" : link.error().text());
    return link;
  };
  const core::engine::HiddenDesigns& designs = office.designs;
  auto clerk = desk_of("carl");
  auto full = desk_of("fay");
  auto boss = desk_of("boss");
  // The clerk again, from desks of earlier releases, whose requests and answers the host translates.
  auto older = desk_of("carl", "1.7.4");
  auto oldest = desk_of("carl", "1.4.1");
  ASSERT_TRUE(clerk && full && boss && older && oldest);
  const auto answer = [](HostLink& link, const std::string& request) {
    auto command = core::protocol::command_from_text(request);
    EXPECT_TRUE(command) << request;
    if (!command) return std::string("(not a command)");
    auto answered = link.send_command(*command);
    return answered ? core::json::to_text(*answered) : core::json::to_text(answered.error());
  };
  for (const core::engine::HiddenRoad& road : designs.roads) {
    const std::string told = answer(*clerk, road.request);
    EXPECT_NE(told.find(road.clerk_has), std::string::npos) << road.what << ": " << told;
    for (const std::string& secret : road.clerk_lacks) {
      EXPECT_EQ(told.find(secret), std::string::npos) << road.what << " tells the clerk " << secret << ": " << told;
    }
    for (HostLink* before : {&*older, &*oldest}) {
      const std::string told_before = answer(*before, road.request);
      for (const std::string& secret : road.clerk_lacks) {
        EXPECT_EQ(told_before.find(secret), std::string::npos)
            << road.what << " tells an older desk's clerk " << secret << ": " << told_before;
      }
    }
    for (HostLink* seeing : {&*full, &*boss}) {
      const std::string seen = answer(*seeing, road.request);
      EXPECT_NE(seen.find(road.owner_has), std::string::npos) << road.what << ": " << seen;
    }
  }
}

}  // namespace hidden_designs_host_test
}  // namespace velk::net
