// A window sharing its database: the status, the pairing code, a desk signed in over loopback TLS,
// the journal lines, and stopping when another database opens.
#include "app/sharing/sharing_slot.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/desk/desk_testing.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/people/password_text.hpp"
#include "net/desk/desk_pairing.hpp"

namespace velk::app {
namespace sharing_slot_test {

class SharingWindow : public ::testing::Test, protected testing::DeskLayer {
 protected:
  std::shared_ptr<Desk> desk = windows.desk_for_window("main");
  std::filesystem::path shop = folder / "Shop.vlk";
  void SetUp() override { ASSERT_TRUE(desk->create(shop, "Shop")); }
};

TEST_F(SharingWindow, SharesPairsListsAndStops) {
  EXPECT_FALSE(desk->sharing_status().on);
  auto not_shared = desk->begin_pairing();
  ASSERT_FALSE(not_shared);
  EXPECT_EQ(sharing_error_text(not_shared.error()), "the database is not being shared");

  auto started = desk->start_sharing();
  ASSERT_TRUE(started) << sharing_error_text(started.error());
  ASSERT_TRUE(started->on);
  ASSERT_TRUE(started->fingerprint);
  EXPECT_EQ(started->fingerprint, net::host_fingerprint(shop));
  EXPECT_TRUE(journal->back().starts_with("sharing started at ")) << journal->back();
  EXPECT_TRUE(journal->back().ends_with(" as 'Shop'")) << journal->back();
  struct stat st{};
  ASSERT_EQ(::stat((folder / "Shop.vlk.host").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Starting again changes nothing.
  auto again = desk->start_sharing();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *started);

  auto pairing = desk->begin_pairing();
  ASSERT_TRUE(pairing && pairing->pairing);
  EXPECT_EQ(pairing->pairing->code.size(), 9u);
  EXPECT_LE(pairing->pairing->seconds_left, 900u);
  EXPECT_EQ(core::json::to_text(SharingStatus{}), R"({"on":false,"address":null,"fingerprint":null,"pairing":null})");

  // A desk on this computer pairs with the code and signs in as the database's administrator.
  ASSERT_TRUE(desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::create_user>(
      {"clerk", "Carl Clerk", core::people::PasswordText("correct horse"), "User"})));
  const std::uint16_t port = testing::sharing_port_of(shop);
  ASSERT_NE(port, 0);
  const auto address = *net::parse_socket_address("127.0.0.1:" + std::to_string(port));
  auto paired = net::pair_with_code({address}, pairing->pairing->code, "desk-pc", std::nullopt);
  ASSERT_TRUE(paired) << paired.error().text();
  EXPECT_EQ(paired->fingerprint, started->fingerprint);
  EXPECT_FALSE(desk->sharing_status().pairing) << "the code is used up";
  auto link = net::sign_in({address}, *paired, "clerk", core::people::PasswordText("correct horse"));
  ASSERT_TRUE(link) << link.error().text();
  const auto desks = desk->connected_desks();
  ASSERT_EQ(desks.size(), 1u);
  EXPECT_EQ(desks[0].person, "Carl Clerk");

  auto cancelled = desk->cancel_pairing();
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->pairing);

  // Opening another database stops sharing this one; the desk's link is lost.
  ASSERT_TRUE(desk->create(folder / "Other.vlk", "Other"));
  EXPECT_FALSE(desk->sharing_status().on);
  EXPECT_NE(std::find(journal->begin(), journal->end(), "sharing stopped"), journal->end());
  EXPECT_TRUE(desk->connected_desks().empty());
  auto lost = link->send_command(core::protocol::Command::make<core::protocol::kinds::list_tables>());
  ASSERT_FALSE(lost);
  EXPECT_EQ(core::value::error_said(lost.error())->key, "net.connectionLost");
}

// Looking for hosts on a computer whose network does not let it.
struct NoNetwork : net::Discovery {
  velk::Expected<std::unique_ptr<net::Announcement>, net::NetError> publish(const net::ServiceAnnouncement&) override {
    return std::unexpected(net::NetError::protocol("mdns: socket: Network is unreachable"));
  }
  velk::Expected<std::vector<net::DiscoveredHost>, net::NetError> browse(std::chrono::milliseconds) override {
    return std::unexpected(net::NetError::protocol("mdns: socket: Network is unreachable"));
  }
};

std::string said_key(const core::value::CommandError& error) {
  const core::value::Said* said = core::value::error_said(error);
  return said ? said->key : "";
}

// A failure of this computer's own part of sharing is told in the program's words, with no layer's
// prefix, and the journal keeps what the system said; once the fault is gone the next try works.
TEST_F(SharingWindow, ItsOwnFaultsAreToldInWordsAndTheJournalKeepsTheDetail) {
  // A file where the sharing identity's folder belongs.
  const auto identity = folder / "Shop.vlk.host";
  {
    std::ofstream(identity) << "not a folder";
  }
  auto refused = desk->start_sharing();
  ASSERT_FALSE(refused);
  const core::value::CommandError told = sharing_error_reply(refused.error());
  const std::string words = core::value::command_error_text(told);
  EXPECT_EQ(said_key(told), "net.identityUnusable");
  EXPECT_NE(words.find("Check that the folder holding the database can be written to"), std::string::npos) << words;
  EXPECT_EQ(words.find("io:"), std::string::npos) << words;
  EXPECT_TRUE(journal->back().starts_with("sharing did not start: the sharing identity failed: io: "))
      << journal->back();
  EXPECT_NE(journal->back().find("Shop.vlk.host"), std::string::npos) << journal->back();
  EXPECT_FALSE(desk->sharing_status().on);

  std::filesystem::remove(identity);
  auto started = desk->start_sharing();
  ASSERT_TRUE(started) << sharing_error_text(started.error());
  EXPECT_TRUE(journal->back().starts_with("sharing started at ")) << journal->back();

  services->discovery = std::make_shared<NoNetwork>();
  auto looked = desk->nearby_hosts();
  ASSERT_FALSE(looked);
  const core::value::CommandError unlooked = sharing_error_reply(looked.error());
  EXPECT_EQ(said_key(unlooked), "net.cannotLook");
  EXPECT_EQ(core::value::command_error_text(unlooked).find("mdns"), std::string::npos);
  EXPECT_EQ(journal->back(),
            "could not look for hosts: looking for hosts failed: protocol: mdns: socket: Network is unreachable");
}

TEST(SharingWindowNothingOpen, IsRefused) {
  testing::DeskLayer layer;
  auto desk = layer.windows.desk_for_window("main");
  auto refused = desk->start_sharing();
  ASSERT_FALSE(refused);
  EXPECT_EQ(sharing_error_text(refused.error()), "no database is open");
  EXPECT_TRUE(desk->connected_desks().empty());
}

TEST(TakenInstanceNames, NumberASecondWindowAndFreeTheNameWhenItStops) {
  auto names = std::make_shared<TakenInstanceNames>();
  std::optional<InstanceName> first(std::in_place, names, names->claim("Front Desk"));
  InstanceName second(names, names->claim("Front Desk"));
  InstanceName third(names, names->claim("Front Desk"));
  EXPECT_EQ(first->text(), "Front Desk");
  EXPECT_EQ(second.text(), "Front Desk 2");
  EXPECT_EQ(third.text(), "Front Desk 3");
  first.reset();
  EXPECT_EQ(names->claim("Front Desk"), "Front Desk") << "a window that shares after the first stopped";
}

TEST(NearbyHosts, GiveTheDialAddressesAsTextsAndTheFirstAsTheAddress) {
  net::DiscoveredHost found{"Front-Desk", {"fe80::1", "fd00::5", "10.0.0.7"}, "Office", "Front Desk", "f1", 1, 4000};
  const NearbyHost near = to_nearby_host(found);
  EXPECT_EQ(near.addresses, (std::vector<std::string>{"10.0.0.7:4000", "[fd00::5]:4000"}));
  EXPECT_EQ(near.address, "10.0.0.7:4000");
  EXPECT_EQ(core::json::to_text(near),
            R"({"instance":"Front-Desk","database":"Office","server":"Front Desk","address":"10.0.0.7:4000",)"
            R"("addresses":["10.0.0.7:4000","[fd00::5]:4000"],"fingerprint":"f1","protocol":1})");
  found.addresses = {"fe80::1"};
  EXPECT_EQ(to_nearby_host(found).address, std::nullopt);
}

}  // namespace sharing_slot_test
}  // namespace velk::app
