// Reading .eml files: the samples against what Python's email package reads from them, and the
// checks on size, emptiness, nesting and clipping on files made here.
#include "core/mail/files/mail_file_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/json/json.hpp"
#include "core/json/parsed_testing.hpp"
#include "core/mail/text/base64.hpp"
#include "core/mail/text/mail_addresses.hpp"
#include "core/mail/text/message_texts.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::mail {
namespace mail_file_reader_test {

using Json = json::road_checks::Read;
using Bytes = std::vector<std::uint8_t>;

std::string sample_path(const std::string& name) {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  return std::string(top ? top : ".") + "/testdata/mail/" + name;
}

Bytes file_bytes(const std::string& name) {
  std::ifstream in(sample_path(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return Bytes(s.begin(), s.end());
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string key_of(const CoreError& error) {
  const auto* s = error.as<errors::Said>();
  return s ? s->said.key : std::string("(no message)");
}

velk::Expected<MessageContent, CoreError> read_text(std::string_view text) {
  return read_mail_file("m.eml", bytes_of(text));
}

TEST(MailFileReader, SamplesReadAsPythonsEmailPackageReadsThem) {
  std::ifstream in(sample_path("expected.json"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto parsed = json::content_from_text(text.str());
  ASSERT_TRUE(parsed) << "expected.json: " << parsed.error().message;
  const Json samples(*parsed);
  ASSERT_FALSE(samples.empty());
  for (const auto& [name, want] : samples.members()) {
    SCOPED_TRACE(name);
    auto got = read_mail_file(name, file_bytes(name));
    if (name == "mailer-only.eml") {
      ASSERT_FALSE(got);
      EXPECT_EQ(key_of(got.error()), "mail.notMessage");
      continue;
    }
    ASSERT_TRUE(got) << got.error().text();
    const auto entries = [](const Json& list) {
      std::vector<MessageAddress> out;
      for (const Json& e : list.items()) out.push_back({e["name"].str(), e["address"].str()});
      return out;
    };
    EXPECT_EQ(got->from, entries(want["from"]));
    EXPECT_EQ(got->to, entries(want["to"]));
    EXPECT_EQ(got->cc, entries(want["cc"]));
    EXPECT_EQ(got->subject, want["subject"].str());
    if (want["message_id"].is_null()) {
      EXPECT_FALSE(got->message_id);
    } else {
      EXPECT_EQ(got->message_id.value_or("(none)"), want["message_id"].str());
    }
    if (want["sent"].is_null()) {
      EXPECT_FALSE(got->sent);
    } else {
      ASSERT_TRUE(got->sent);
      EXPECT_EQ(sent_text(*got->sent), want["sent"].str());
    }
    if (!want["plain_text"].is_null()) {
      EXPECT_EQ(got->text, want["plain_text"].str());
    }
    const Json& attachments = want["attachments"];
    ASSERT_EQ(got->attachments.size(), attachments.size());
    for (std::size_t i = 0; i < attachments.size(); ++i) {
      EXPECT_EQ(got->attachments[i].name, attachments[i]["name"].str());
      if (!attachments[i]["size"].is_null()) {
        EXPECT_EQ(got->attachments[i].size, attachments[i]["size"].whole());
      }
    }
    EXPECT_FALSE(got->from_outlook);
  }
}

TEST(MailFileReader, HtmlOnlyBodyGivesItsText) {
  auto got = read_mail_file("html-only.eml", file_bytes("html-only.eml"));
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(got->text, "Title\nOne two three\nFour\nfive");
  auto none = read_text("Subject: no body\r\nContent-Type: image/png\r\n\r\nxx");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text, "");
}

TEST(MailFileReader, OnlyAnUnreadableTypeIsReadAsText) {
  // Beside the samples, whose odd types are read as text: a type the header names, even the
  // catch-all one, keeps its part an attachment.
  auto named = read_text("Subject: s\r\nContent-Type: application/octet-stream\r\n\r\nxx");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->text, "");
  ASSERT_EQ(named->attachments.size(), 1u);

  // A carriage return inside a line of a message of line feeds is no line end of its headers.
  auto mixed = read_text("Subject: a\rb\r\nFrom: a@example.com\r\n\r\nx");
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->from.size(), 1U);
  EXPECT_EQ(mixed->from.front().address, "a@example.com");
}

TEST(MailFileReader, SizeAndEmptinessComeFirst) {
  const std::string head = "Subject: big\r\n\r\n";
  Bytes exact(26'214'400, 'a');
  std::copy(head.begin(), head.end(), exact.begin());
  EXPECT_TRUE(read_mail_file("big.eml", exact));
  exact.push_back('a');
  auto large = read_mail_file("big.eml", exact);
  ASSERT_FALSE(large);
  EXPECT_EQ(key_of(large.error()), "mail.tooLarge");
  const auto* said = large.error().as<errors::Said>();
  ASSERT_TRUE(said);
  EXPECT_EQ(said->said.params,
            (std::map<std::string, std::string>{{"limit", "25 MB"}, {"name", "big.eml"}, {"size", "25.1 MB"}}));

  struct Case {
    std::string bytes;
    std::string key;
  };
  const Case cases[] = {
      {"", "mail.empty"},
      {" \r\n\t\f\n ", "mail.empty"},
      {std::string(1, '\0'), "mail.notMessage"},
      {"X-Mailer: only\r\n\r\nbody", "mail.notMessage"},
      // The whole compound-file signature is read as an Outlook file, never as mail text.
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest", "mail.damaged"},
  };
  for (const Case& c : cases) {
    auto got = read_text(c.bytes);
    ASSERT_FALSE(got) << c.key;
    EXPECT_EQ(key_of(got.error()), c.key);
  }
  // Seven bytes of the signature are too short for it: read as .eml, and refused as such.
  auto seven = read_text(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7));
  ASSERT_FALSE(seven);
  EXPECT_EQ(key_of(seven.error()), "mail.notMessage");
  EXPECT_TRUE(read_text("Subject: hello\r\n\r\nbody"));
  // Lines of white space alone before the headers (blank-first-line.eml among the samples) are no
  // blank line ending headers that never began.
  auto spaced = read_text("\r\n \t\n\r\nSubject: hello\r\n\r\nbody");
  ASSERT_TRUE(spaced) << spaced.error().text();
  EXPECT_EQ(spaced->subject, "hello");
  EXPECT_EQ(spaced->text, "body");
  // A first header line that begins with a space continues no header: Python's email package passes
  // it over (FirstHeaderLineIsContinuationDefect) and reads the rest, and so is it here.
  auto continued = read_text(" X-Junk: 1\r\n\tmore\r\nFrom: Ann <ann@example.com>\r\nSubject: hi\r\n\r\nbody");
  ASSERT_TRUE(continued) << continued.error().text();
  EXPECT_EQ(continued->subject, "hi");
  ASSERT_EQ(continued->from.size(), 1U);
  EXPECT_EQ(continued->from.front().address, "ann@example.com");
  EXPECT_EQ(continued->text, "body");
}

std::string nested_messages(int levels, bool base64_inside = false) {
  std::string message = "From: deepest@example.com\r\nSubject: level " + std::to_string(levels) + "\r\n\r\nbody\r\n";
  for (int i = levels - 1; i >= 0; --i) {
    std::string body = message;
    std::string encoding;
    if (base64_inside && i == 0) {
      body = base64_encode(ByteList(message.begin(), message.end()));
      encoding = "Content-Transfer-Encoding: base64\r\n";
    }
    message = "From: level" + std::to_string(i) + "@example.com\r\nSubject: level " + std::to_string(i) +
              "\r\nContent-Type: message/rfc822\r\n" + encoding + "\r\n" + body;
  }
  return message;
}

std::string upper_types(std::string text) {
  for (std::size_t at = text.find("message/rfc822"); at != std::string::npos; at = text.find("message/rfc822", at)) {
    text.replace(at, 14, "Message/RFC822");
  }
  return text;
}

std::string nested_multiparts(int levels) {
  std::string head = "From: a@example.com\r\nSubject: parts\r\n";
  std::string tail;
  for (int i = 0; i < levels; ++i) {
    head += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" + std::to_string(i) +
            "\r\n";
    tail = "\r\n--b" + std::to_string(i) + "--\r\n" + tail;
  }
  return head + "Content-Type: text/plain\r\n\r\ninnermost\r\n" + tail;
}

// A message of `count` attachments side by side, each a part of its own; with `dashes`, a text
// body first whose lines of dashes and a quoted boundary delimit nothing.
std::string many_parts(int count, int dashes = 0) {
  std::string out = "From: a@example.com\r\nSubject: parts\r\nContent-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n";
  if (dashes > 0) {
    out += "--BB\r\nContent-Type: text/plain\r\n\r\n";
    for (int i = 0; i < dashes; ++i) out += "------------\r\n-- BB\r\n";
  }
  for (int i = 0; i < count; ++i)
    out += "--BB\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a" +
           std::to_string(i) + ".bin\"\r\n\r\nxx\r\n";
  return out + "--BB--\r\n";
}

TEST(MailFileReader, NestingLimits) {
  struct Case {
    std::string name;
    std::string bytes;
    bool fits;
  };
  const Case cases[] = {
      {"20 messages", nested_messages(20), true},
      {"21 messages", nested_messages(21), false},
      {"64 part levels", nested_multiparts(64), true},
      {"65 part levels", nested_multiparts(65), false},
      // Parts side by side are counted before a parse builds them; lines that only look like
      // delimiters are not counted.
      {"9,000 attachments", many_parts(9000), true},
      {"10,001 attachments", many_parts(10001), false},
      {"20,000 lines of dashes and 100 attachments", many_parts(100, 20000), true},
      // Encoded, the inner messages would look like one opaque part; decoded, they are counted.
      {"base64 with 21 messages", nested_messages(21, true), false},
      {"base64 with 20 messages", nested_messages(20, true), true},
      // The type words are found in any letter case.
      {"21 messages typed in capitals", upper_types(nested_messages(21)), false},
      {"20 messages typed in capitals", upper_types(nested_messages(20)), true},
      // Written plainly, such a boundary is neutralised with its delimiter lines; encoded, it
      // would not be, so the check cannot vouch for it.
      {"plain boundary holding a type word",
       "Subject: x\r\nContent-Type: multipart/mixed; boundary=\"xxrfc822\"\r\n\r\n"
       "--xxrfc822\r\n\r\nhi\r\n--xxrfc822--\r\n",
       true},
      {"encoded boundary holding a type word",
       "Subject: x\r\nContent-Type: multipart/mixed; boundary*=us-ascii''xxrfc%38%322"
       "\r\n\r\n--xxrfc822\r\n\r\nhi\r\n--xxrfc822--\r\n",
       false},
  };
  for (const Case& c : cases) {
    auto got = read_text(c.bytes);
    if (c.fits) {
      EXPECT_TRUE(got) << c.name << ": " << (got ? "" : got.error().text());
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(key_of(got.error()), "mail.tooDeep") << c.name;
    }
  }
}

// Fields of the headers far past what is kept of them are cut before the parse, which would
// decode them whole: the subject still reads as its first 4,096 characters, as Python's email
// package reads them of the whole, and what follows a long field is read as ever.
TEST(MailFileReader, HeaderFieldsPastWhatIsKeptAreCutBeforeTheParse) {
  std::string words;
  for (int i = 0; i < 100000; ++i) words += (i ? " " : "") + std::string("=?utf-8?q?a?=");
  auto subject = read_text("From: a@example.com\r\nSubject: " + words + "\r\n\r\nhi\r\n");
  ASSERT_TRUE(subject) << subject.error().text();
  EXPECT_EQ(subject->subject, std::string(4096, 'a'));
  EXPECT_EQ(subject->text, "hi");
  // A filler of 2 MiB on one line, and one folded over many, before the sender and the recipients.
  std::string folded;
  for (int i = 0; i < 40000; ++i) folded += " filler filler filler filler filler filler\r\n";
  for (const std::string& filler : {"X-Filler: " + std::string(2 << 20, 'x') + "\r\n", "X-Folded:\r\n" + folded}) {
    auto got = read_text(filler + "From: Ann <ann@example.com>\r\nTo: bob@example.org\r\nSubject: long\r\n\r\nhi\r\n");
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->from, (std::vector{MessageAddress{"Ann", "ann@example.com"}}));
    EXPECT_EQ(got->to, (std::vector<MessageAddress>{{"", "bob@example.org"}}));
    EXPECT_EQ(got->subject, "long");
    EXPECT_EQ(got->text, "hi");
  }
}

TEST(MailFileReader, DigestPartsWithoutTypeAreMessages) {
  auto digest = [](int levels) {
    std::string inner = "Subject: innermost\r\n\r\nbody\r\n";
    for (int i = 0; i < levels; ++i) {
      inner = "Subject: digest " + std::to_string(i) + "\r\nContent-Type: multipart/digest; boundary=\"d" +
              std::to_string(i) + "\"\r\n\r\n--d" + std::to_string(i) + "\r\n\r\n" + inner + "\r\n--d" +
              std::to_string(i) + "--\r\n";
    }
    return inner;
  };
  EXPECT_TRUE(read_text(digest(20)));
  auto deep = read_text(digest(21));
  ASSERT_FALSE(deep);
  EXPECT_EQ(key_of(deep.error()), "mail.tooDeep");
}

TEST(MailFileReader, ClipsInCharactersAndKeepsEverySender) {
  std::string name;
  for (int i = 0; i < 1500; ++i) name += "\xC3\xA9";  // é
  const std::string text = "From: =?utf-8?b?" + base64_encode(ByteList(name.begin(), name.end())) +
                           "?= <one@example.com>, two@example.com\r\nSubject: " + std::string(5000, 's') +
                           "\r\n\r\nbody";
  auto got = read_text(text);
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(got->subject.size(), 4096U);
  ASSERT_EQ(got->from.size(), 2U);
  EXPECT_EQ(got->from.front().address, "one@example.com");
  EXPECT_EQ(got->from.front().name.size(), 2048U);  // 1,024 two-byte characters
  EXPECT_EQ(got->from.front().name, clip_chars(name, 1024));
  EXPECT_EQ(got->from.back(), (MessageAddress{"", "two@example.com"}));
}

TEST(MailFileReader, DatesReadByOurOwnRules) {
  struct Case {
    std::string date;
    std::optional<std::string> sent;
  };
  const Case cases[] = {
      {"Tue, 1 Jul 2025 09:30:00 +0200", "2025-07-01 09:30:00"},
      {"1 Jul 25 09:30 EST", "2025-07-01 09:30:00"},
      {"Thu, 29 Feb 2024 23:59:59 -2359", "2024-02-29 23:59:59"},
      {"Fri, 31 Feb 2025 10:00:00 +0000", std::nullopt},
      {"Mon, 1 Jan 2024 10:00:00 +2400", std::nullopt},
      {"Mon, 1 Jan 2024 24:00:00 +0000", std::nullopt},
      {"Mon, 1 Jan 2024 23:59:60 +0000", std::nullopt},
      {"yesterday", std::nullopt},
      // Three digits of zone are an hour and its minutes, as Python's email.utils reads them.
      {"Wed, 5 Mar 2003 14:20:00 -600", "2003-03-05 14:20:00"},
      {"Wed, 5 Mar 2003 14:20:00 +530", "2003-03-05 14:20:00"},
  };
  for (const Case& c : cases) {
    auto got = read_text("Subject: d\r\nDate: " + c.date + "\r\n\r\nx");
    ASSERT_TRUE(got) << c.date;
    if (c.sent) {
      ASSERT_TRUE(got->sent) << c.date;
      EXPECT_EQ(sent_text(*got->sent), *c.sent) << c.date;
    } else {
      EXPECT_FALSE(got->sent) << c.date;
    }
  }
  auto east = read_text("Subject: d\r\nDate: Tue, 1 Jul 2025 09:30:00 +0200\r\n\r\nx");
  ASSERT_TRUE(east && east->sent);
  EXPECT_EQ(east->sent->offset_seconds, 7200);
  auto west = read_text("Subject: d\r\nDate: Wed, 5 Mar 2003 14:20:00 -600\r\n\r\nx");
  ASSERT_TRUE(west && west->sent);
  EXPECT_EQ(west->sent->offset_seconds, -21600);
}

TEST(MailFileReader, AFromWithSeveralAddressesKeepsThemAll) {
  // As Python's email package reads these headers (policy default: the header's addresses).
  struct Case {
    std::string_view from;
    std::vector<MessageAddress> want;
  };
  const Case cases[] = {
      {"Ann Lee <ann@example.com>, \"Doe, Bob\" <bob@example.org>",
       {{"Ann Lee", "ann@example.com"}, {"Doe, Bob", "bob@example.org"}}},
      {"a@example.com, b@example.com", {{"", "a@example.com"}, {"", "b@example.com"}}},
      // Where the address reader gives up, the loose reading still keeps both, the name that runs
      // over a comma whole.
      {"Muller, Hans [IT] <h@example.com>, Eve <eve@example.com>",
       {{"Muller, Hans [IT]", "h@example.com"}, {"Eve", "eve@example.com"}}},
      // A From header repeated is one header and a stray line, not more senders: Python's email
      // takes the first header's addresses.
      {"Ann <ann@example.com>\r\nFrom: Should be Ignored <x@example.com>", {{"Ann", "ann@example.com"}}},
      {"a@example.com, b@example.com\r\nSubject: s\r\nFrom: c@example.com",
       {{"", "a@example.com"}, {"", "b@example.com"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    auto got = read_text("From: " + std::string(c.from) + "\r\nSubject: hello\r\n\r\nbody\r\n");
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->from, c.want);
  }
  // A long run of commas without an address is passed over, and the address after it kept.
  auto commas = read_text("From: [" + std::string(200'000, ',') + " <z@example.com>\r\nSubject: s\r\n\r\nx");
  ASSERT_TRUE(commas) << commas.error().text();
  ASSERT_EQ(commas->from.size(), 1U);
  EXPECT_EQ(commas->from.front().address, "z@example.com");
  // Nor does a run of pieces that each look like an address and are none.
  std::string ats;
  for (int i = 0; i < 100'000; ++i) ats += "a@,";
  auto near_misses = read_text("From: " + ats + "Zed <z@example.com>\r\nSubject: s\r\n\r\nx");
  ASSERT_TRUE(near_misses) << near_misses.error().text();
  ASSERT_EQ(near_misses->from.size(), 1U);
  EXPECT_EQ(near_misses->from.back().address, "z@example.com");
}

TEST(MailFileReader, TextSaidToBeBase64ThatIsPlainReadsAsWritten) {
  const auto body_of = [](std::string_view charset, std::string_view content_type, std::string_view body) {
    return read_text(std::string("From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\nContent-Type: ") +
                     std::string(content_type) + "; charset=" + std::string(charset) +
                     "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + std::string(body));
  };
  struct Case {
    const char* name;
    std::string charset;
    std::string type;
    std::string body;
    std::string want;
  };
  // The encoded bodies and their texts are Python's (base64.encodebytes, and the email package's
  // get_content of the message); the plain ones are the words as written, in their charset.
  const Case cases[] = {
      {"real base64, wrapped", "us-ascii", "text/plain",
       "VGhlIG1lZXRpbmcgaXMgbW92ZWQgdG8gVGh1cnNkYXkgYXQgbmluZTsgcGxlYXNlIGJyaW5nIHRo\r\nZSBmaWd1cmVzLg==\r\n",
       "The meeting is moved to Thursday at nine; please bring the figures."},
      {"real base64, one line", "utf-8", "text/plain", "R3LDvMOfZQ==\r\n", "Gr\u00fc\u00dfe"},
      {"plain words", "us-ascii", "text/plain", "See you at nine, Ann.\r\nBring the figures.\r\n",
       "See you at nine, Ann.\nBring the figures."},
      {"plain words in Latin-1", "iso-8859-1", "text/plain",
       "Gr\xfc\xdf"
       "e, Hans.\r\n",
       "Gr\u00fc\u00dfe, Hans."},
      {"plain HTML", "utf-8", "text/html", "<p>Hello there.</p>\r\n", "Hello there."},
      // A stray letter after whole groups: the groups decode (Python's base64.b64decode of them)
      // and the letter is passed over; a plain word of as many letters stays a word.
      {"base64 and a stray letter", "us-ascii", "text/plain", "SGVsbG8gV29ybGQhA\r\n", "Hello World!"},
      {"a plain word one over", "us-ascii", "text/plain", "Hello\r\n", "Hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = body_of(c.charset, c.type, c.body);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->text, c.want);
  }
  // Hostile bytes said to be base64: each of the 256 byte values over a megabyte, read within
  // bounds either way.
  std::string noise;
  for (std::size_t i = 0; i < (std::size_t{1} << 20); ++i) noise += static_cast<char>((i * 7919) & 0xff);
  auto hostile = body_of("utf-8", "text/plain", noise);
  ASSERT_TRUE(hostile) << hostile.error().text();
  EXPECT_FALSE(hostile->text.empty());
}

TEST(MailFileReader, SenderKeptWhereTheAddressReaderGivesUp) {
  struct Case {
    std::string_view from;
    MessageAddress want;
  };
  const Case cases[] = {
      {"Smith John js@example.com", {"Smith John", "js@example.com"}},
      {"Muller, Hans [IT] <h@example.com>", {"Muller, Hans [IT]", "h@example.com"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    auto got = read_text("From: " + std::string(c.from) + "\r\nSubject: hello\r\n\r\nbody\r\n");
    ASSERT_TRUE(got) << got.error().text();
    ASSERT_EQ(got->from.size(), 1U);
    EXPECT_EQ(got->from.front(), c.want);
  }
  // A header with no address in it still gives no sender, and alone it is not a message.
  auto none = read_text("From: Hans Muller\r\n\r\nbody\r\n");
  ASSERT_FALSE(none);
  EXPECT_EQ(key_of(none.error()), "mail.notMessage");
}

TEST(MailFileReader, AddressesOfAMessageOnceEach) {
  auto got = read_text(
      "From: Ann <ANN@example.com>\r\nTo: b@example.com, ann@example.com\r\n"
      "Cc: \"B\" <B@Example.com>, nobody\r\nSubject: x\r\n\r\n");
  ASSERT_TRUE(got);
  EXPECT_EQ(content_addresses(*got), (std::vector<std::string>{"ann@example.com", "b@example.com"}));
}

}  // namespace mail_file_reader_test
}  // namespace velk::core::mail
