// Sizes and attachment labels, address and recipient lists, and UTF-16 units of mail reading.
#include "core/mail/text/mail_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace velk::core::mail {
namespace mail_text_test {

TEST(AttachmentName, FilenameThenTypeNameThenSubject) {
  struct Case {
    AttachmentPart part;
    std::string name;
  };
  const Case cases[] = {
      {{"  report.pdf ", "other.bin", "Hi", 10}, "report.pdf"},
      {{std::nullopt, "\tsheet.xls", std::nullopt, 3}, "sheet.xls"},
      {{std::nullopt, std::nullopt, "Minutes", 0}, "Minutes.eml"},
      {{std::nullopt, std::nullopt, std::nullopt, 0}, "attachment"},
  };
  for (const Case& c : cases) EXPECT_EQ(attachment_name(c.part).name, c.name) << c.name;
  EXPECT_EQ(attachment_name({"a", {}, {}, 1536}).size, 1536U);
}

TEST(SizeText, BytesKilobytesAndMegabytesRoundedUp) {
  struct Case {
    std::uint64_t bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {1025, "2 KB"},
      {1536, "2 KB"},
      {1024 * 1024 - 1, "1024 KB"},
      {1024 * 1024, "1 MB"},
      {1024 * 1024 + 1, "1.1 MB"},
      {1024 * 1024 * 3 / 2, "1.5 MB"},
      {1024ULL * 1024 * 1024 * 10, "10240 MB"},
      {UINT64_MAX, "17592186044416 MB"},  // no overflow on the largest size
  };
  for (const Case& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST(AttachmentLabels, NameThenSizeBetweenParentheses) {
  const std::vector<Attachment> files{{"plan.pdf", 1536}, {"a", 12}};
  EXPECT_EQ(attachment_labels(files), (std::vector<std::string>{"plan.pdf (2 KB)", "a (12 bytes)"}));
}

TEST(TrimmedAddressPairs, TrimsPartsAndDropsBlankEntries) {
  const std::vector<AddressEntry> entries{
      {" Ann ", " ann@example.org\t"},
      {"  ", std::nullopt},             // nothing left: dropped
      {std::nullopt, "b@example.org"},  // only an address: kept
      {"\xE3\x80\x80", " "},            // an ideographic space is white space too
  };
  const std::vector<std::pair<std::string, std::string>> want{{"Ann", "ann@example.org"}, {"", "b@example.org"}};
  EXPECT_EQ(trimmed_address_pairs(entries), want);
}

TEST(SemicolonList, TrimmedNonEmptyParts) {
  struct Case {
    std::string_view text;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {" a ; ; b ", {"a", "b"}}, {"", {}}, {";;", {}}, {"one", {"one"}}, {"x;", {"x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(semicolon_list(c.text), c.parts) << c.text;
}

TEST(Utf16Units, LowByteFirstAndOddByteDropped) {
  const std::vector<std::uint8_t> bytes{0x41, 0x00, 0x42, 0x00, 0x43};
  EXPECT_EQ(utf16_units(bytes), (std::vector<std::uint16_t>{0x0041, 0x0042}));
  const std::vector<std::uint8_t> high{0x3D, 0xD8};
  EXPECT_EQ(utf16_units(high), (std::vector<std::uint16_t>{0xD83D}));
  EXPECT_TRUE(utf16_units({}).empty());
}

}  // namespace mail_text_test
}  // namespace velk::core::mail
