// Encoded words in headers, against what Python's email package reads from the same header
// (email.parser with policy.default, str() of the header).
#include "core/mail/text/encoded_words.hpp"

#include <gtest/gtest.h>

namespace velk::core::mail {
namespace {

TEST(EncodedWords, ReadAsPythonsEmailPackageReadsThem) {
  struct Case {
    const char* name;
    const char* raw;
    const char* want;
  };
  const Case cases[] = {
      {"one base64 word", "=?UTF-8?B?R3LDvMOfZQ==?=", "Grüße"},
      {"padded words in a row", "=?UTF-8?B?TXlTdXJ2ZXk=?=\r\n =?UTF-8?B?LmNvbTogIFk=?=\r\n =?UTF-8?B?b3UgaGF2ZSA=?=",
       "MySurvey.com:  You have "},
      {"a letter cut between two words", "=?UTF-8?B?S8O=?= =?UTF-8?B?tmxu?=", "Köln"},
      {"quoted-printable with underscores", "=?iso-8859-1?q?Ren=E9_und_Karl?=", "René und Karl"},
      {"words of two character sets", "=?iso-8859-1?q?Ren=E9?= =?koi8-r?b?8NLJ18XU?=", "RenéПривет"},
      {"text around words keeps its spaces", "Re:  =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=  from home", "Re:  Grüße  from home"},
      {"a word of an unknown encoding stays as written", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
      {"a language after the character set", "=?UTF-8*de?Q?K=C3=B6ln?=", "Köln"},
      {"an unclosed word", "Price =?UTF-8?Q?5", "Price =?UTF-8?Q?5"},
      {"text right after a word", "x =?UTF-8?B?QQ==?=y", "x Ay"},
      {"folded plain text", "a long\r\n subject", "a long subject"},
      {"two ISO-2022-JP words, each shifting back to ASCII",
       "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=\r\n =?ISO-2022-JP?B?GyRCOGwkRyQ5GyhC?=", "日本語です"},
      // Python's strict gb2312 codec refuses the middle letter, which only GBK has; its gbk codec
      // reads the bytes D6EC E946 BBF9 as these three.
      {"a GBK letter in a word labelled GB2312", "=?gb2312?B?1uzpRrv5?= and after", "朱镕基 and after"},
      {"the same under another label of the family", "=?GB_2312-80?B?1uzpRrv5?=", "朱镕基"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = decode_encoded_words(c.raw);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
}

TEST(EncodedWords, RawEightBitAndHostileTexts) {
  // Raw 8-bit bytes are left to the reader that guesses their character set.
  EXPECT_FALSE(
      decode_encoded_words("Gr\xFC\xDF"
                           "e"));
  // A bad byte inside a word becomes U+FFFD, and a header of many unclosed words reads at once.
  EXPECT_EQ(decode_encoded_words("=?UTF-8?Q?a=FFb?="), "a\uFFFDb");
  std::string many;
  for (int i = 0; i < 200'000; ++i) many += "=?a?B?x";
  const auto got = decode_encoded_words(many);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, many);
}

}  // namespace
}  // namespace velk::core::mail
