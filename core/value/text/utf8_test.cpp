// The one UTF-8 reader: decoding, well-formedness, the lenient copy and white-space trimming.
#include "core/value/text/utf8.hpp"

#include <gtest/gtest.h>

#include "core/json/well_formed_utf8.hpp"
#include "core/json/utf8_char.hpp"

namespace velk::core::value {
namespace utf8_test {

TEST(Utf8, DecodesOneCharacterOrTheMaximalInvalidSubpart) {
  struct Case {
    std::string_view text;
    char32_t code_point;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE3\x80\x80", 0x3000, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xEF\xBF\xBD", 0xFFFD, 3, true},       // a real replacement character
      {"\x80", 0xFFFD, 1, false},              // stray continuation byte
      {"\xC0\xAF", 0xFFFD, 1, false},          // overlong lead byte
      {"\xE0\x80\x80", 0xFFFD, 1, false},      // overlong three-byte form
      {"\xED\xA0\x80", 0xFFFD, 1, false},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // above U+10FFFF
      {"\xE2\x82", 0xFFFD, 2, false},          // cut short at the end
      {"\xE2\x82"
       "A",
       0xFFFD, 2, false},  // cut short before a good character
      {"\xF0\x9F\x98", 0xFFFD, 3, false},
  };
  for (const Case& c : cases) {
    const json::Utf8Char got = json::decode_utf8(c.text, 0);
    EXPECT_EQ(got.code_point, c.code_point) << c.text;
    EXPECT_EQ(got.length, c.length) << c.text;
    EXPECT_EQ(got.valid, c.valid) << c.text;
    EXPECT_EQ(json::valid_utf8(c.text), c.valid && c.length == c.text.size()) << c.text;
  }
  // The ASCII fast path hands over to the decoder in the middle of a word.
  EXPECT_TRUE(
      json::valid_utf8("abcdefg\xC3\xA9"
                       "hijklmnop"));
  EXPECT_FALSE(
      json::valid_utf8("abcdefg\xC3"
                       "hijklmnop"));
}

TEST(Utf8, LossyCopyReplacesEachMaximalInvalidSubpart) {
  EXPECT_EQ(lossy_utf8("/home/caf\xC3\xA9"), "/home/caf\xC3\xA9");
  EXPECT_EQ(lossy_utf8("/a\xE9"
                       "b"),
            "/a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("x\xE2\x82"), "x\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("\xF0\x9F\x98"
                       "A"),
            "\xEF\xBF\xBD"
            "A");
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAndStopsAtBytesThatAreNotText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  a b \t\n", "a b"},
      {"\xE3\x80\x80name\xC2\xA0", "name"},  // ideographic space, no-break space
      {"\xC2\x85x\xE2\x80\xA8", "x"},        // next line and line separator are white space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},    // a zero-width space is not
      {" \xA0x", "\xA0x"},                   // a stray byte is never white space
      {"x \x85", "x \x85"},
      {"x \xE2\x80", "x \xE2\x80"},  // nor is a cut-short sequence at the end
      {"\x80\x80\x80\x80 ", "\x80\x80\x80\x80"},
      {" \t ", ""},
      {"", ""},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_white_space(text), trimmed) << text;
}

}  // namespace utf8_test
}  // namespace velk::core::value
