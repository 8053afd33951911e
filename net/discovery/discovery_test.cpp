// Discovery: DNS messages read with every bound checked, labels, dial addresses, what a browse makes
// of the answers, and announcing and browsing for real inside network namespaces of their own (this
// program runs itself again under `unshare`, so no real interface ever carries a packet).
#include "net/discovery/discovery.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "net/discovery/dns_message.hpp"
#include "net/discovery/heard_hosts.hpp"
#include "net/discovery/in_namespace_testing.hpp"

namespace velk::net {
namespace discovery_test {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

dns::Record record(std::string name, std::uint16_t type, std::uint32_t ttl = 120) {
  dns::Record r;
  r.name = std::move(name);
  r.type = type;
  r.ttl = ttl;
  return r;
}

TEST(DnsMessage, WritesAndReadsTheRecordsOfServiceDiscovery) {
  dns::Message m;
  m.response = true;
  m.questions.push_back({std::string(service_type), dns::ptr});
  auto ptr = record(std::string(service_type), dns::ptr);
  ptr.target = "Front-Desk._velk._tcp.local.";
  auto srv = record("Front-Desk._velk._tcp.local.", dns::srv);
  srv.flush = true;
  srv.port = 40123;
  srv.target = "Front-Desk.local.";
  auto txt = record("Front-Desk._velk._tcp.local.", dns::txt);
  txt.strings = {"db=Büro", "fp=ab", "proto=1"};
  auto a = record("Front-Desk.local.", dns::a);
  a.address = std::string("\x7f\x00\x00\x01", 4);
  m.answers = {ptr, srv, txt};
  m.additional = {a};
  auto written = dns::encode(m);
  ASSERT_TRUE(written) << written.error();
  auto read = dns::parse(bytes(*written));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, m);
}

TEST(DnsMessage, RefusesWhatGoesPastTheEndOrLoops) {
  const std::string header = std::string("\0\0\x84\0\0\0\0\1\0\0\0\0", 12);
  struct Case {
    const char* name;
    std::string packet;
  };
  const Case cases[] = {
      {"a header cut short", std::string("\0\0\x84\0\0", 5)},
      {"a label longer than the packet", header + "\x05"
                                                  "ab"},
      {"a pointer to itself", header + "\xc0\x0c"},
      {"a pointer forwards", header + "\xc0\x20" + std::string(30, '\0')},
      // A label, then a pointer back to it: following it would read the same pointer for ever.
      {"a loop through a label", header + "\x01"
                                          "a\xc0\x0c"},
      {"a record longer than the packet", header + std::string("\0\0\x01\0\x01\0\0\0\x78\0\x10\x7f", 12)},
      {"an address of the wrong length", header + std::string("\0\0\x01\0\x01\0\0\0\x78\0\x03\x7f\0\0", 14)},
      {"a TXT string past its record", header + std::string("\0\0\x10\0\x01\0\0\0\x78\0\x02\x05"
                                                            "a",
                                                            13)},
      {"a reserved label kind", header + "\x80"},
  };
  for (const Case& c : cases) EXPECT_FALSE(dns::parse(bytes(c.packet))) << c.name;
  // A name of 128 labels is over 255 bytes.
  std::string long_name;
  for (int i = 0; i < 128; ++i) long_name += "\x01x";
  EXPECT_FALSE(dns::parse(bytes(header + long_name + std::string("\0\0\x01\0\x01\0\0\0\x78\0\x04\1\2\3\4", 15))));
  // A pointer backwards to an earlier name is read.
  dns::Message two;
  two.answers = {record("a.local.", dns::ptr), record("b.local.", dns::ptr)};
  two.answers[0].target = "x.local.";
  two.answers[1].target = "y.local.";
  auto written = dns::encode(two);
  ASSERT_TRUE(written);
  EXPECT_TRUE(dns::parse(bytes(*written)));
}

TEST(HostLabel, KeepsLettersAndDigitsOfAnyScript) {
  const std::pair<std::string, std::string> cases[] = {
      {"Front Desk", "Front-Desk"},
      {"Front Desk 2", "Front-Desk-2"},
      {"This computer", "This-computer"},
      {"Büro 1", "Büro-1"},
      {"two  spaces", "two--spaces"},
      {" .-!? ", "velk-host"},
      {"", "velk-host"},
      {"-a.b-", "a-b"},
      {std::string(70, 'a'), std::string(63, 'a')},
      {std::string(62, 'a') + "-b", std::string(62, 'a') + "-"},
      {"事務所 PC", "事務所-PC"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(host_label(name), label) << name;
}

TEST(DialAddresses, PutIPv4FirstAndNeverDialLinkLocal) {
  DiscoveredHost h;
  h.port = 5000;
  h.addresses = {"fe80::1", "fd00::2", "10.0.0.2", "192.168.1.9", "not an address"};
  std::vector<std::string> texts;
  for (const auto& a : dial_addresses(h)) texts.push_back(a.text());
  EXPECT_EQ(texts, (std::vector<std::string>{"10.0.0.2:5000", "192.168.1.9:5000", "[fd00::2]:5000"}));
  h.addresses = {"fe80::1", "fe80::2"};
  EXPECT_TRUE(dial_addresses(h).empty());
  EXPECT_FALSE(first_dial_address(h));
}

TEST(HeardHosts, MakeOneHostPerInstanceFromTheAnswers) {
  HeardHosts heard;
  auto announce = [&](const std::string& label, std::vector<std::string> txt, std::string ip, std::uint32_t ttl = 120) {
    auto ptr = record(std::string(service_type), dns::ptr, ttl);
    ptr.target = label + "._velk._tcp.local.";
    auto srv = record(ptr.target, dns::srv, ttl);
    srv.port = 4000;
    srv.target = label + ".local.";
    auto text = record(ptr.target, dns::txt, ttl);
    text.strings = std::move(txt);
    auto a = record(srv.target, dns::a, ttl);
    unsigned char b[4];
    ::inet_pton(AF_INET, ip.c_str(), b);
    a.address.assign(reinterpret_cast<char*>(b), 4);
    for (const auto& r : {ptr, srv, text, a}) heard.take(r);
  };
  announce("alpha", {"db=Office", "srv=pc", "fp=f1", "proto=+1", "addr=10.0.0.1"}, "10.0.0.1");
  announce("Alpha", {"db=Shop", "proto=1.0"}, "10.0.0.2");
  announce("Alpha", {"db=Shop", "proto=1.0"}, "10.0.0.3");  // resolved again, on another interface
  announce("beta", {"db=Old", "proto=-1"}, "10.0.0.4");
  announce("gone", {"db=Gone", "proto=x"}, "10.0.0.5");
  announce("gone", {"db=Gone", "proto=x"}, "10.0.0.5", 0);  // goodbye
  const auto hosts = heard.hosts();
  ASSERT_EQ(hosts.size(), 3u);
  EXPECT_EQ(hosts[0].instance, "Alpha") << "byte order: capitals first";
  EXPECT_EQ(hosts[0].addresses, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
  EXPECT_EQ(hosts[0].protocol, 0u);
  EXPECT_EQ(hosts[0].server, "");
  EXPECT_EQ(hosts[1].instance, "alpha");
  EXPECT_EQ(hosts[1].protocol, 1u);
  EXPECT_EQ(hosts[1].addresses, (std::vector<std::string>{"10.0.0.1"})) << "addr already among them";
  EXPECT_EQ(hosts[1].fingerprint, "f1");
  EXPECT_EQ(hosts[1].port, 4000);
  EXPECT_EQ(hosts[2].protocol, 0u);
  EXPECT_EQ(protocol_of("4294967295"), 4294967295u);
  EXPECT_EQ(protocol_of("4294967296"), 0u);
  EXPECT_EQ(protocol_of(""), 0u);
}

TEST(Multicast, AnAnnouncedHostIsFoundWithItsAddressPortAndFingerprint) {
  RUN_IN_NAMESPACE(testing::multicast_on_lo);
  auto discovery = multicast_discovery();
  auto office = discovery->publish({"Front Desk", 40123, "Office", "Front Desk", std::string(64, 'a')});
  ASSERT_TRUE(office) << office.error().text();
  EXPECT_EQ((*office)->full_name(), "Front-Desk._velk._tcp.local.");
  auto shop = discovery->publish({"Front Desk 2", 40124, "Shop", "Front Desk", std::string(64, 'b')});
  ASSERT_TRUE(shop) << shop.error().text();
  auto found = discovery->browse(std::chrono::milliseconds{1500});
  ASSERT_TRUE(found) << found.error().text();
  ASSERT_EQ(found->size(), 2u);
  const DiscoveredHost& first = (*found)[0];
  EXPECT_EQ(first.instance, "Front-Desk");
  EXPECT_EQ(first.database, "Office");
  EXPECT_EQ(first.server, "Front Desk");
  EXPECT_EQ(first.fingerprint, std::string(64, 'a'));
  EXPECT_EQ(first.protocol, 1u);
  EXPECT_EQ(first.port, 40123);
  EXPECT_NE(std::find(first.addresses.begin(), first.addresses.end(), "127.0.0.1"), first.addresses.end());
  EXPECT_EQ((*found)[1].instance, "Front-Desk-2");
  EXPECT_EQ(first_dial_address(first)->text(), "127.0.0.1:40123");
}

TEST(Multicast, AWithdrawnHostSaysGoodbye) {
  RUN_IN_NAMESPACE(testing::multicast_on_lo);
  auto discovery = multicast_discovery();
  auto office = discovery->publish({"Office", 4000, "Office", "pc", "f1"});
  ASSERT_TRUE(office);
  auto browsing = std::async(std::launch::async, [&] { return discovery->browse(std::chrono::milliseconds{1500}); });
  std::this_thread::sleep_for(std::chrono::milliseconds{300});
  office->reset();
  auto found = browsing.get();
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty()) << "the goodbye took it out";
}

TEST(Multicast, ABrowseThatFindsNothingAnswersAnEmptyList) {
  RUN_IN_NAMESPACE(testing::multicast_on_lo);
  auto found = multicast_discovery()->browse(std::chrono::milliseconds{500});
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_TRUE(found->empty());
}

TEST(Multicast, WithoutADefaultRouteTheOutboundAddressIsTheMulticastRoutesAndWithNeitherNone) {
  RUN_IN_NAMESPACE(
      "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 10.9.0.1/24 dev v0 && "
      "ip link set v0 up && ip link set v1 up && ip route add 224.0.0.0/4 dev v0");
  EXPECT_EQ(outbound_ipv4(), "10.9.0.1");
  ASSERT_EQ(std::system("ip route del 224.0.0.0/4 dev v0"), 0);
  EXPECT_EQ(outbound_ipv4(), std::nullopt);
}

}  // namespace discovery_test
}  // namespace velk::net
