// Normalising addresses, finding them in a field's text, and the labels a message table keeps.
#include "core/mail/text/mail_addresses.hpp"

#include <gtest/gtest.h>

namespace velk::core::mail {
namespace mail_addresses_test {

TEST(NormalizeAddress, TakesTheBareAddressOrNothing) {
  struct Case {
    std::string_view text;
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"\"Ada L\" <Ada@Example.COM>", "ada@example.com"},
      {"mailto:bob@example.org?subject=hi", "bob@example.org"},
      {"MAILTO:bob@example.org", "bob@example.org"},
      {"Mailto:bob@example.org", "mailto:bob@example.org"},
      {"  'carol@example.net'  ", "carol@example.net"},
      {"@example.com", std::nullopt},
      {"someone@", std::nullopt},
      {"two words@example.com", std::nullopt},
      {"ÉLISE@EXAMPLE.COM", "élise@example.com"},
      {"", std::nullopt},
      {"a>b<c@d", "a>b<c@d"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_address(c.text), c.address) << c.text;
}

TEST(AddressesInText, SplitsNormalisesAndKeepsEachOnce) {
  EXPECT_EQ(addresses_in_text("Ann Smith <ANN@EXAMPLE.COM>; ann@example.com,\tbob@example.org\u00a0x"),
            (std::vector<std::string>{"ann@example.com", "bob@example.org"}));
  EXPECT_EQ(addresses_in_text("Smith, John <JOHN@EXAMPLE.COM>;second@example.com"),
            (std::vector<std::string>{"john@example.com", "second@example.com"}));
  EXPECT_TRUE(addresses_in_text(" ;, ").empty());
}

TEST(AddressLabel, NameAndAddressOrWhicheverIsThere) {
  struct Case {
    MessageAddress entry;
    std::string label;
  };
  const Case cases[] = {
      {{" Ann ", " ann@example.com "}, "Ann <ann@example.com>"},
      {{"ANN@example.com", "ann@EXAMPLE.com"}, "ann@EXAMPLE.com"},
      {{"", "b@example.com"}, "b@example.com"},
      {{"Only Name", ""}, "Only Name"},
      {{" ", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(address_label(c.entry), c.label) << c.label;
  const std::vector<MessageAddress> list = {{"A", "a@x.com"}, {"", ""}, {"", "b@x.com"}};
  EXPECT_EQ(address_list_text(list), "A <a@x.com>, b@x.com");
}

// The senders GMime's address reader gives up on. No reader at hand reads these well (Python's
// email package takes "Smith John js" for a mailbox), so the wanted values are the plain reading:
// the address is the bracketed or the "@" word, the name what goes before it.
TEST(LooseSender, KeepsTheSenderOfHeadersTheAddressReaderRefuses) {
  struct Case {
    std::string_view header;
    std::optional<MessageAddress> sender;
  };
  const Case cases[] = {
      {"Smith John js@example.com", MessageAddress{"Smith John", "js@example.com"}},
      {"Muller, Hans [IT] <h@example.com>", MessageAddress{"Muller, Hans [IT]", "h@example.com"}},
      {"Hans Muller; <h@example.com>", MessageAddress{"Hans Muller;", "h@example.com"}},
      {"\"Ann Lee\" <ann@example.com> ", MessageAddress{"Ann Lee", "ann@example.com"}},
      {"  js@example.com  ", MessageAddress{"", "js@example.com"}},
      {"js@example.com (John Smith)", MessageAddress{"", "js@example.com"}},
      {"Hans <not an address>", std::nullopt},
      {"Hans Muller", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(loose_sender(c.header), c.sender);
  }
}

TEST(MailAddresses, LooseRecipientsAreCutAtCommasOutsideQuotesAndBrackets) {
  EXPECT_EQ(loose_recipients("\"Lee, Ann\" <ann@example.com>, bob@example.org\xC3\xA9 ,, Nobody", 10),
            (std::vector<MessageAddress>{{"Lee, Ann", "ann@example.com"}, {"", "bob@example.org\xC3\xA9"}}));
  // A comma inside angle brackets cuts nothing: the piece is one, and holds no address.
  EXPECT_TRUE(loose_recipients("Team <a@example.com, b@example.com>", 10).size() <= 1);
  EXPECT_EQ(loose_recipients("a@example.com, b@example.com, c@example.com", 2).size(), 2u);
  EXPECT_TRUE(loose_recipients("", 10).empty());
}

}  // namespace mail_addresses_test
}  // namespace velk::core::mail
