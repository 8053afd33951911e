// Link white space: what every link text is trimmed of, and the test for it inside a link.
#include "app/text_trim.hpp"

#include <gtest/gtest.h>

namespace velk::app {
namespace text_trim_test {

TEST(LinkSpace, TrimsUnicodeWhiteSpaceAndTheByteOrderMarkButNotNextLine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xE3\x80\x80velk:x\xC2\xA0", "velk:x"},
      {"  velk://record/abc/t/1 \xEF\xBB\xBF", "velk://record/abc/t/1"},
      {"\xC2\x85velk:x", "\xC2\x85velk:x"},
      {"velk:x \xE2\x80", "velk:x \xE2\x80"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_link_space(text), trimmed) << text;
  EXPECT_EQ(trim_white_space("\xC2\x85velk:x"), "velk:x");
}

TEST(LinkSpace, FindsItAnywhereButNotInBytesThatAreNotText) {
  EXPECT_TRUE(
      holds_link_space("velk:a\xEF\xBB\xBF"
                       "b"));
  EXPECT_TRUE(
      holds_link_space("velk:a\xE2\x80\x89"
                       "b"));
  EXPECT_FALSE(
      holds_link_space("velk:a\xC2\x85"
                       "b"));
  EXPECT_FALSE(
      holds_link_space("velk:a\xA0"
                       "b"));
  EXPECT_FALSE(holds_link_space(""));
}

}  // namespace text_trim_test
}  // namespace velk::app
