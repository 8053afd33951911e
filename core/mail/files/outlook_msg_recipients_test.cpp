// The recipients of a .msg made here byte by byte: where each writer keeps the address (the SMTP
// address property, the address itself when its type is SMTP, a one-off entry identifier), and
// what is never taken for one (an Exchange path).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/mail/compound/compound_testing.hpp"
#include "core/mail/files/mail_file_reader.hpp"

namespace velk::core::mail {

// A recipient as a failed comparison shows it.
void PrintTo(const MessageAddress& entry, std::ostream* out) {
  *out << '{' << entry.name << " <" << entry.address << ">}";
}

namespace outlook_msg_recipients_test {

using testing::compound_le;
using testing::compound_storage;
using testing::compound_stream;
using testing::CompoundNode;

std::string utf16(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

// A string property's stream, UTF-16 (001F) or 8-bit (001E).
CompoundNode text(std::string_view tag, std::string_view value) {
  const bool wide = tag.ends_with("001F");
  return compound_stream("__substg1.0_" + std::string(tag), wide ? utf16(value) : std::string(value));
}

// A one-off entry identifier: no flags, the one-off provider, version 0, its flags (0x8000 for
// UTF-16), then the name, address type and address, each ended by a NUL.
std::string one_off(std::string_view name, std::string_view type, std::string_view address, bool wide) {
  std::string out = std::string(4, '\0') +
                    std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16) +
                    compound_le(0, 2) + compound_le(wide ? 0x8000 : 0, 2);
  for (const std::string_view s : {name, type, address})
    out += wide ? utf16(s) + std::string(2, '\0') : std::string(s) + '\0';
  return out;
}

// A recipient storage's property stream: 8 bytes of header, then its recipient type (1 To, 2 Cc)
// as a 4-byte integer property 0x0C15.
CompoundNode recipient_properties(std::uint32_t type) {
  return compound_stream("__properties_version1.0", std::string(8, '\0') + compound_le(0x0003, 2) +
                                                        compound_le(0x0C15, 2) + compound_le(6, 4) +
                                                        compound_le(type, 4) + compound_le(0, 4));
}

std::string message_file() {
  std::vector<CompoundNode> top{
      compound_stream("__properties_version1.0", std::string(32, '\0')),
      text("0037001F", "Recipients"),
      text("0C1A001F", "Ann"),
      text("5D01001F", "ann@example.com"),
      compound_storage("__recip_version1.0_#00000000", {recipient_properties(1), text("3001001F", "Bob"),
                                                        text("3002001F", "SMTP"), text("3003001F", "bob@example.com")}),
      compound_storage(
          "__recip_version1.0_#00000001",
          {recipient_properties(1), text("3001001F", "Cat"), text("3002001F", "EX"),
           text("3003001F", "/O=FIRST/OU=EXCHANGE/CN=RECIPIENTS/CN=CAT"), text("39FE001F", "cat@example.com")}),
      compound_storage("__recip_version1.0_#00000002",
                       {recipient_properties(1), text("3001001F", "Dan"), text("3002001F", "EX"),
                        text("3003001F", "/O=FIRST/OU=EXCHANGE/CN=RECIPIENTS/CN=DAN"),
                        compound_stream("__substg1.0_0FFF0102", one_off("Dan", "SMTP", "dan@example.com", true))}),
      compound_storage("__recip_version1.0_#00000003",
                       {recipient_properties(2), text("5FF6001E", "Eda"),
                        compound_stream("__substg1.0_5FF70102", one_off("Eda", "SMTP", "eda@example.com", false))}),
      compound_storage("__RECIP_VERSION1.0_#00000004", {recipient_properties(2), text("3001001F", "Fay"),
                                                        text("3002001F", "SMTP"), text("3003001F", "fay@example.com")}),
      compound_storage("__recip_version1.0_#00000005",
                       {recipient_properties(2), text("3001001F", "Gil"), text("3002001F", "EX"),
                        text("3003001F", "/O=FIRST/OU=EXCHANGE/CN=RECIPIENTS/CN=GIL"),
                        compound_stream("__substg1.0_0FFF0102", std::string(24, '\x01'))}),
  };
  return testing::compound_file_bytes(top);
}

TEST(OutlookMsgRecipients, EachAddressIsFoundWhereItsWriterKeptIt) {
  const std::string file = message_file();
  auto got = read_mail_file("r.msg", std::vector<std::uint8_t>(file.begin(), file.end()));
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(got->subject, "Recipients");
  EXPECT_EQ(got->from, (std::vector<MessageAddress>{{"Ann", "ann@example.com"}}));
  EXPECT_EQ(got->to, (std::vector<MessageAddress>{
                         {"Bob", "bob@example.com"},  // the address, its type SMTP
                         {"Cat", "cat@example.com"},  // the SMTP address beside an Exchange path
                         {"Dan", "dan@example.com"},  // a UTF-16 one-off entry beside an Exchange path
                     }));
  // In the order of the storages' names, capitals first.
  EXPECT_EQ(got->cc, (std::vector<MessageAddress>{
                         {"Fay", "fay@example.com"},  // a storage named in capitals
                         {"Eda", "eda@example.com"},  // the recipient's display name, an 8-bit one-off entry
                         {"Gil", ""},                 // an Exchange path and another kind of identifier: no address
                     }));
}

// The Internet headers win over the recipient storages where they say who received the message,
// but a header that names a person with no address (`To: "Sven"`) says nothing of the address:
// it is the one the recipient storage of that name keeps (of the same kind first), as readers of
// the storages give it. A header's own address is never replaced, and a name no storage holds
// stays without one.
TEST(OutlookMsgRecipients, AHeaderNamingARecipientWithoutAnAddressTakesTheStoragesAddress) {
  const auto recipient = [](int n, std::uint32_t type, std::string_view name, std::string_view address) {
    return compound_storage("__recip_version1.0_#0000000" + std::to_string(n),
                            {recipient_properties(type), text("3001001F", name), text("39FE001F", address)});
  };
  const std::vector<CompoundNode> storages{
      recipient(0, 1, "Sven Sielenkemper", "sven@example.de"),
      recipient(1, 1, "Max", "max@example.de"),
      recipient(2, 2, "Max", "max@example.org"),
      recipient(3, 2, "Ida", "ida@example.de"),
  };
  const struct {
    const char* headers;
    std::vector<MessageAddress> to, cc;
  } cases[] = {
      {"To: \"Sven Sielenkemper\"",
       {{"Sven Sielenkemper", "sven@example.de"}},
       {{"Max", "max@example.org"}, {"Ida", "ida@example.de"}}},
      // In another case, after an address; the Cc header's Max is the Cc storage's.
      {"To: Nobody Known <nobody@example.com>, \"sven sielenkemper\"\r\nCc: \"Max\"",
       {{"Nobody Known", "nobody@example.com"}, {"Sven Sielenkemper", "sven@example.de"}},
       {{"Max", "max@example.org"}}},
      // A name in the other kind's storages only.
      {"To: \"Ida\"\r\nCc: \"Ida\"", {{"Ida", "ida@example.de"}}, {{"Ida", "ida@example.de"}}},
      // The header's own address stays; a name no storage holds has none.
      {"To: Sven Sielenkemper <sven@elsewhere.example>, \"Olga\"",
       {{"Sven Sielenkemper", "sven@elsewhere.example"}, {"Olga", ""}},
       {{"Max", "max@example.org"}, {"Ida", "ida@example.de"}}},
  };
  for (const auto& c : cases) {
    std::vector<CompoundNode> top{
        compound_stream("__properties_version1.0", std::string(32, '\0')), text("0037001F", "Headers"),
        text("007D001F", std::string("From: Ann <ann@example.com>\r\n") + c.headers + "\r\n")};
    top.insert(top.end(), storages.begin(), storages.end());
    const std::string file = testing::compound_file_bytes(top);
    auto got = read_mail_file("h.msg", std::vector<std::uint8_t>(file.begin(), file.end()));
    EXPECT_TRUE(got) << c.headers << ": " << (got ? "" : got.error().text());
    if (!got) continue;
    EXPECT_EQ(got->to, c.to) << c.headers;
    EXPECT_EQ(got->cc, c.cc) << c.headers;
  }
}

}  // namespace outlook_msg_recipients_test
}  // namespace velk::core::mail
