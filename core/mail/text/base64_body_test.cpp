// Telling base64 bodies from plain text that says it is base64.
#include "core/mail/text/base64_body.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velk::core::mail {
namespace base64_body_test {

TEST(Base64Body, PlainTextIsToldFromEncodedText) {
  // The encoded lines are Python's base64.encodebytes of the words, wrapped at 76.
  const std::string wrapped =
      "VGhlIG1lZXRpbmcgaXMgbW92ZWQgdG8gVGh1cnNkYXkgYXQgbmluZTsgcGxlYXNlIGJyaW5nIHRo\r\n"
      "ZSBmaWd1cmVzLg==\r\n";
  struct Case {
    const char* name;
    std::string body;
    bool base64;
  };
  const Case cases[] = {
      {"wrapped lines", wrapped, true},
      {"one short line", "SGk=\r\n", true},
      {"without padding", "SGk\r\n", true},
      {"lines with blanks around them", "  SGVs\t\r\n bG8=  \r\n", true},
      {"empty", "", true},
      {"only line breaks", "\r\n\r\n", true},
      {"words with spaces", "Hello there\r\n", false},
      {"a comma", "Hello,there\r\n", false},
      {"a period", "Thanks.\r\n", false},
      {"one letter over a group of four", "Hello\r\n", false},
      {"another word one over", "Confirmed\r\n", false},
      // Python's base64 of "Hello World!" with a stray letter after it: the groups are text.
      {"encoded text and a stray letter", "SGVsbG8gV29ybGQhA\r\n", true},
      {"encoded UTF-8 and a stray letter", "R3LDvMOfZSEh\r\nA\r\n", true},
      {"an 8-bit byte",
       "Gr\xfc\xdf"
       "e\r\n",
       false},
      {"a NUL", std::string("SGk=\0", 5), false},
      {"encoded lines, then a list's footer",
       wrapped + "_______________\r\nTo leave the list, write to x@example.com\r\n", true},
      {"a short line, then words", "Test\r\nthis is plain\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(body_reads_as_base64(c.body), c.base64) << c.name;
}

}  // namespace base64_body_test
}  // namespace velk::core::mail
