// Reading Outlook .msg files: the samples of tools/msg-samples against what msgconvert and olefile
// read from them, the refusals of broken and oversized structures, and the code pages.
#include "core/mail/files/outlook_msg.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/json/json.hpp"
#include "core/json/parsed_testing.hpp"
#include "core/mail/text/code_pages.hpp"
#include "core/mail/text/html_text.hpp"
#include "core/mail/files/mail_file_reader.hpp"
#include "core/mail/text/message_texts.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::mail {
namespace outlook_msg_test {

using Json = json::road_checks::Read;
using Bytes = std::vector<std::uint8_t>;

Bytes sample(const std::string& name) {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/mail/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return Bytes(s.begin(), s.end());
}

const Json& expected() {
  static const Json tree = [] {
    const Bytes bytes = sample("expected-msg.json");
    auto parsed = json::parsed_value_from_text(std::string(bytes.begin(), bytes.end()));
    return parsed ? Json(*parsed) : Json();
  }();
  return tree;
}

// A string property as olefile read it from the sample's stream.
std::string stored(const std::string& file, const std::string& stream) {
  return expected()[file]["ole"]["strings"][stream].str();
}

std::string key_of(const CoreError& error) {
  const auto* s = error.as<errors::Said>();
  return s ? s->said.key : std::string("(no message)");
}

MessageContent read_sample(const std::string& name) {
  auto got = read_mail_file(name, sample(name));
  EXPECT_TRUE(got) << name << ": " << (got ? "" : got.error().text());
  return got ? *got : MessageContent{};
}

std::vector<MessageAddress> listed(const Json& entries) {
  std::vector<MessageAddress> out;
  for (const Json& e : entries.items()) out.push_back({e["name"].str(), e["address"].str()});
  return out;
}

// The same message in sectors of 512 bytes (the format's version 3) and of 4,096 (version 4).
void expect_plain_message(const std::string& file) {
  SCOPED_TRACE(file);
  const Json& converted = expected()[file]["msgconvert"];
  const MessageContent got = read_sample(file);
  EXPECT_TRUE(got.from_outlook);
  EXPECT_EQ(got.subject, stored(file, "__substg1.0_0037001F"));
  // The SMTP address wins over the Exchange address that msgconvert shows.
  ASSERT_EQ(got.from.size(), 1U);
  EXPECT_EQ(got.from.front(),
            (MessageAddress{stored(file, "__substg1.0_0C1A001F"), stored(file, "__substg1.0_5D01001F")}));
  // To: a type 1 recipient and one without a type; msgconvert lists both.
  EXPECT_EQ(got.to, listed(converted["to"]));
  // Cc: an Exchange address without "@" gives the name alone; one with "@" is kept; Bcc is left out.
  EXPECT_EQ(got.cc,
            (std::vector<MessageAddress>{{stored(file, "__recip_version1.0_#00000002/__substg1.0_3001001F"), ""},
                                         {"Fay", stored(file, "__recip_version1.0_#00000004/__substg1.0_3003001F")}}));
  ASSERT_TRUE(got.sent);
  EXPECT_EQ(sent_text(*got.sent), converted["sent_text"].str());
  EXPECT_EQ(got.sent->offset_seconds, 0);
  EXPECT_EQ(got.message_id, clean_message_id(converted["message_id"].str()));
  EXPECT_EQ(got.text, normalize_body_text(converted["body"].str()));
  const Json& sizes = expected()[file]["ole"]["attachment_sizes"];
  ASSERT_EQ(got.attachments.size(), 3U);
  // The long file name wins over the short one; a nameless attachment is "attachment"; an
  // attached message, a storage, is sized by its size property and not opened.
  EXPECT_EQ(got.attachments[0].name, converted["attachments"][0]["name"].str());
  EXPECT_EQ(got.attachments[0].size, sizes["__attach_version1.0_#00000000/__substg1.0_37010102"].whole());
  EXPECT_EQ(got.attachments[1].name, "attachment");
  EXPECT_EQ(got.attachments[1].size, sizes["__attach_version1.0_#00000001/__substg1.0_37010102"].whole());
  EXPECT_EQ(got.attachments[2].name, stored(file, "__attach_version1.0_#00000002/__substg1.0_3001001F"));
  EXPECT_EQ(got.attachments[2].size, 5000U);
}

TEST(OutlookMsg, PlainMessageReadsAsMsgconvertAndOlefileReadIt) {
  expect_plain_message("plain.msg");
  expect_plain_message("plain-4096.msg");
}

TEST(OutlookMsg, InternetHeadersWinWhereTheySpeak) {
  const std::string file = "headers.msg";
  const Json& converted = expected()[file]["msgconvert"];
  const MessageContent got = read_sample(file);
  ASSERT_EQ(got.from.size(), 1U);
  EXPECT_EQ(got.from.front(), listed(converted["from"]).front());
  // The To header names no one, so the display list fills To with names alone.
  EXPECT_EQ(got.to, split_display_list(stored(file, "__substg1.0_0E04001F")));
  EXPECT_EQ(got.to, (std::vector<MessageAddress>{{"Tom Thumb", ""}, {"Ulla", ""}}));
  EXPECT_EQ(got.cc, listed(converted["cc"]));
  // The Date header keeps its own offset; the subject is the property's, never the header's.
  ASSERT_TRUE(got.sent);
  EXPECT_EQ(sent_text(*got.sent), converted["sent_text"].str());
  EXPECT_EQ(got.sent->offset_seconds, 7200);
  EXPECT_EQ(got.subject, stored(file, "__substg1.0_0037001F"));
  EXPECT_EQ(got.message_id, clean_message_id(converted["message_id"].str()));
  // The HTML body stream, in the Internet code page (UTF-8), made text.
  EXPECT_EQ(converted["body_type"], "text/html");
  EXPECT_EQ(got.text, normalize_body_text(html_to_text(converted["body"].str())));
  EXPECT_NE(got.text.find("Gr\u00fc\u00dfe aus K\u00f6ln"), std::string::npos);
}

TEST(OutlookMsg, EightBitStringsInTheirCodePage) {
  const MessageContent cyrillic = read_sample("cyrillic.msg");
  EXPECT_EQ(cyrillic.subject, stored("cyrillic.msg", "__substg1.0_0037001E"));
  ASSERT_EQ(cyrillic.from.size(), 1U);
  EXPECT_EQ(cyrillic.from.front(), (MessageAddress{stored("cyrillic.msg", "__substg1.0_0C1A001E"),
                                                   stored("cyrillic.msg", "__substg1.0_0C1F001E")}));
  EXPECT_EQ(cyrillic.to, split_display_list(stored("cyrillic.msg", "__substg1.0_0E04001E")));
  EXPECT_EQ(cyrillic.text, stored("cyrillic.msg", "__substg1.0_1000001E"));
  // Without a submit time, the delivery time; before 1970 and in UTC.
  ASSERT_TRUE(cyrillic.sent);
  EXPECT_EQ(sent_text(*cyrillic.sent), expected()["cyrillic.msg"]["ole"]["times"]["0E06"].str());

  // A UTF-8 byte-order mark wins over the code page 1251; an address without "@" is no address.
  const MessageContent bom = read_sample("bom.msg");
  EXPECT_EQ(bom.subject, stored("bom.msg", "__substg1.0_0037001E"));
  EXPECT_EQ(bom.from, (std::vector{MessageAddress{"Bea", ""}}));
  EXPECT_FALSE(bom.sent);
  EXPECT_FALSE(bom.message_id);

  // Code page 932 reads with Windows' extensions, such as the circled digits.
  const MessageContent japanese = read_sample("japanese.msg");
  EXPECT_EQ(japanese.subject, stored("japanese.msg", "__substg1.0_0037001E"));
  EXPECT_EQ(japanese.from, (std::vector{MessageAddress{"Sato", stored("japanese.msg", "__substg1.0_5D02001F")}}));

  // No message code page, and ISO-2022-JP as the Internet one: the strings are in Shift-JIS, the
  // store's code page by its locale 1041, as olefile reads them in cp932.
  const MessageContent located = read_sample("japanese-locale.msg");
  EXPECT_EQ(located.subject, stored("japanese-locale.msg", "__substg1.0_0037001E"));
  EXPECT_TRUE(located.text.starts_with(stored("japanese-locale.msg", "__substg1.0_1000001E"))) << located.text;
}

TEST(OutlookMsg, AMailCharsetGivesWayToTheStoresCodePage) {
  struct Case {
    std::int64_t page;
    std::optional<std::int64_t> lcid;
    std::optional<std::int64_t> store;
  };
  for (const Case c :
       {Case{50220, 1041, 932}, Case{50222, std::nullopt, 932}, Case{50225, std::nullopt, 949}, Case{52936, 2052, 936},
        Case{50227, 1028, 950}, Case{50220, 1033, 1252}, Case{51932, 0, 932}, Case{1252, 1041, std::nullopt},
        Case{28592, 1045, std::nullopt}, Case{932, 1041, std::nullopt}}) {
    EXPECT_EQ(store_page_for_mail_charset(c.page, c.lcid), c.store) << c.page;
  }
}

// tools/msg-samples writes each: strings in UTF-8 where code page 65001 says so, strings in 1252
// under a 65001 said of the body only, UTF-8 bytes in the streams of UTF-16 strings, and an HTML
// body stored as bytes in the body's code page 1251.
TEST(OutlookMsg, StringsSaidOrStoredAsUtf8ReadAsWritten) {
  const std::string subject = "Subject \u00f6\u00e4\u00fc Subject";
  const std::string name = "J\u00f6rg M\u00fcller";
  struct Case {
    std::string file;
    std::string subject;
    std::string from_name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"utf8.msg", subject, name, "Gr\u00fc\u00dfe aus K\u00f6ln"},
      {"utf8-said.msg", subject, name, "Gr\u00fc\u00dfe aus K\u00f6ln"},
      {"utf8-in-unicode.msg", subject, name, "Plain UTF-16 body \u00f6"},
  };
  for (const Case& c : cases) {
    const MessageContent got = read_sample(c.file);
    EXPECT_EQ(got.subject, c.subject) << c.file;
    ASSERT_EQ(got.from.size(), 1U) << c.file;
    EXPECT_EQ(got.from.front().name, c.from_name) << c.file;
    EXPECT_EQ(got.text, c.text) << c.file;
  }
  // olefile reads the UTF-8 sample's subject the same.
  EXPECT_EQ(read_sample("utf8.msg").subject, stored("utf8.msg", "__substg1.0_0037001E"));

  const MessageContent html = read_sample("html-1251.msg");
  EXPECT_EQ(html.subject, "HTML in 1251");
  EXPECT_EQ(html.text, "\u0414\u043e\u0431\u0440\u044b\u0439 \u0434\u0435\u043d\u044c!");
}

Bytes patched(Bytes bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
}

// The last sector made a DIFAT sector of free entries that names itself as the next one, and the
// header asking for more FAT sectors than it names.
Bytes looping_difat(Bytes bytes) {
  const auto last = static_cast<std::uint32_t>(bytes.size() / 512 - 2);
  const std::size_t start = (last + 1) * 512;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(start),
            bytes.begin() + static_cast<std::ptrdiff_t>(start + 508), 0xFF);
  return patched(patched(patched(bytes, start + 508, last), 68, last), 44, 200);
}

TEST(OutlookMsg, BrokenAndOversizedFilesAreRefused) {
  const Bytes plain = sample("plain.msg");
  ASSERT_GT(plain.size(), 1024U);
  // Sectors of 512 bytes: sector n starts at (n + 1) × 512.
  const std::uint32_t first_fat = u32_at(plain, 76);
  const std::uint32_t first_directory = u32_at(plain, 48);
  const std::size_t directory = (first_directory + 1) * 512;
  Bytes short_file(plain.begin(), plain.begin() + 300);

  struct Case {
    std::string name;
    Bytes bytes;
    std::string key;
  };
  const Case cases[] = {
      {"a compound file of another kind", sample("word.doc.msg"), "mail.notMessage"},
      {"the signature and 300 bytes", short_file, "mail.damaged"},
      {"a directory whose FAT chain loops",
       patched(plain, (first_fat + 1) * 512 + first_directory * 4, first_directory), "mail.damaged"},
      {"a directory entry that is its own sibling", patched(plain, directory + 128 + 68, 1), "mail.damaged"},
      {"a child pointing back at the root", patched(plain, directory + 128 + 76, 0), "mail.damaged"},
      {"a root with a left sibling", patched(plain, directory + 68, 1), "mail.damaged"},
      {"a root with a right sibling", patched(plain, directory + 72, 1), "mail.damaged"},
      {"a directory entry beyond the directory", patched(plain, directory + 76, 0x00100000), "mail.damaged"},
      {"a sector shift of 10", patched(plain, 28, 0x000AFFFE), "mail.damaged"},
      {"a DIFAT chain that loops", looping_difat(plain), "mail.damaged"},
      {"500 storages in one chain of siblings", sample("recipients-chain.msg"), "mail.damaged"},
      {"streams that claim more than twice the file", sample("budget.msg"), "mail.damaged"},
      {"4,097 entries in the message's own storage", sample("wide-storage.msg"), "mail.damaged"},
  };
  for (const Case& c : cases) {
    auto got = read_mail_file("m.msg", c.bytes);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(key_of(got.error()), c.key) << c.name;
  }
  auto damaged = read_mail_file("Offer.msg", short_file);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().text(),
            "\u201cOffer.msg\u201d is an Outlook file that can't be read. It may be damaged. Save the message from "
            "Outlook again.");

  // 1,000 recipient storages in a balanced tree are within the bounds.
  EXPECT_EQ(expected()["recipients-1000.msg"]["ole"]["recipient_storages"], 1000);
  const MessageContent thousand = read_sample("recipients-1000.msg");
  EXPECT_EQ(thousand.subject, "Many recipients");
  // More recipients than a thousand are no sign of damage: a real message may have them.
  EXPECT_EQ(read_sample("recipients-1001.msg").subject, "Many recipients");
  EXPECT_EQ(expected()["budget.msg"]["ole"]["attachment_storages"], 8);
  EXPECT_EQ(expected()["wide-storage.msg"]["ole"]["top_level_entries"], 4097);
}

TEST(OutlookMsg, CodePagesChooseTheirEncodings) {
  const auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  struct Case {
    std::string what;
    Bytes bytes;
    std::int64_t code_page;
    std::string text;
  };
  const Case cases[] = {
      {"Cyrillic", bytes("\xD1\xF7\xB8\xF2"), 1251, "\u0421\u0447\u0451\u0442"},
      {"UTF-8 mark over 1251", bytes("\xEF\xBB\xBF\xC3\xA9"), 1251, "\u00e9"},
      {"UTF-16LE mark", bytes(std::string_view("\xFF\xFE\x41\x00", 4)), 1252, "A"},
      {"UTF-16BE mark", bytes(std::string_view("\xFE\xFF\x00\x41", 4)), 1252, "A"},
      {"Windows' Shift_JIS", bytes("\x87\x40"), 932, "\u2460"},
      {"GBK as gb18030", bytes("\xC4\xE3\x81\x30\x81\x30"), 936, "\u4f60\u0080"},
      {"EUC-KR as windows-949", bytes("\xB0\xA1\x81\x41"), 949, "\uac00\uac02"},
      {"Big5 with HKSCS", bytes("\xA4\xA4"), 950, "\u4e2d"},
      {"KOI8-R", bytes("\xF0\xD2\xC9"), 20866, "\u041f\u0440\u0438"},
      {"ISO-2022-JP", bytes("\x1B\x24\x42\x30\x21\x1B\x28\x42"), 50220, "\u4e9c"},
      {"UTF-8", bytes("\xE2\x82\xAC"), 65001, "\u20ac"},
      {"an unknown code page reads as windows-1252", bytes("\x80\xE9"), 12345, "\u20ac\u00e9"},
      {"a malformed sequence becomes U+FFFD", bytes("\x82"), 932, "\uFFFD"},
      // ICU's own substitute for one unmapped byte of such a converter is U+001A, a control character.
      {"a byte windows-31j does not map",
       bytes("A\xA0"
             "B"),
       932,
       "A\uFFFD"
       "B"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_code_page(c.bytes, c.code_page), c.text) << c.what;

  // UTF-16LE properties: an odd last byte goes, an unpaired surrogate becomes U+FFFD.
  EXPECT_EQ(utf16le_text(bytes(std::string_view("A\0B", 3))), "A");
  EXPECT_EQ(utf16le_text(bytes(std::string_view("\x3D\xD8"
                                                "A\0",
                                                4))),
            "\uFFFDA");
}

TEST(OutlookMsg, DisplayListsSplitAtSemicolons) {
  EXPECT_EQ(split_display_list(" Ann ;; Bob\u00a0; "), (std::vector<MessageAddress>{{"Ann", ""}, {"Bob", ""}}));
  std::string many;
  for (int i = 0; i < 1200; ++i) many += "n" + std::to_string(i) + ";";
  const auto names = split_display_list(many);
  ASSERT_EQ(names.size(), 1000U);
  EXPECT_EQ(names.back().name, "n999");
}

}  // namespace outlook_msg_test
}  // namespace velk::core::mail
