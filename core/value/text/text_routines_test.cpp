// Pairing-code characters, hexadecimal digits and file-name-safe text.
#include "core/value/text/text_routines.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velk::core::value {
namespace text_routines_test {

std::string code_of(std::string_view text) {
  std::string out;
  keep_code_characters(text, out);
  return out;
}

std::string safe_of(std::string_view text) {
  std::string out;
  safe_file_name(text, out);
  return out;
}

TEST(KeepCodeCharacters, KeepsAsciiLettersInCapitalsAndDigits) {
  struct Case {
    std::string_view typed, kept;
  };
  const Case cases[] = {
      {"  k7-2q ", "K72Q"},
      {"\xC3\xA9"
       "a1",
       "A1"},  // an accented letter is dropped, not folded
      {"zZ09", "ZZ09"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(c.typed), c.kept) << c.typed;
}

TEST(KeepCodeCharacters, AppendsToWhatTheOutputHolds) {
  std::string out = "X";
  keep_code_characters("a", out);
  EXPECT_EQ(out, "XA");
}

TEST(HexText, TwoLowerCaseDigitsPerByte) {
  const std::vector<std::uint8_t> bytes{0, 10, 255};
  std::string out;
  hex_text(bytes, out);
  EXPECT_EQ(out, "000aff");
}

TEST(SafeFileName, ReplacesControlAndReservedCharacters) {
  struct Case {
    std::string_view given, safe;
  };
  const Case cases[] = {
      {"\t:\xC3\xA9", "__\xC3\xA9"},
      {"a/b\\c", "a/b\\c"},  // path separators stay
      {"*?\"<>|", "______"},
      {"x\x7F"
       "y",
       "x_y"},
      {"\xC2\x80\xC2\x9F\xC2\xA0", "__\xC2\xA0"},  // C1 controls go, the no-break space stays
      {"\xC2", "\xC2"},                            // a cut sequence at the end is left alone
  };
  for (const Case& c : cases) EXPECT_EQ(safe_of(c.given), c.safe) << c.given;
}

}  // namespace text_routines_test
}  // namespace velk::core::value
