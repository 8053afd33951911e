// Base64 of mail byte members: padding, strictness and the decoder's error texts.
#include "core/mail/text/base64.hpp"

#include <gtest/gtest.h>

namespace velk::core::mail {
namespace base64_test {

ByteList bytes_of(std::string_view s) { return ByteList(s.begin(), s.end()); }

TEST(Base64, EncodesWithCanonicalPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                 {"f", "Zg=="},
                                                                 {"fo", "Zm8="},
                                                                 {"foo", "Zm9v"},
                                                                 {"foob", "Zm9vYg=="},
                                                                 {"fooba", "Zm9vYmE="},
                                                                 {"foobar", "Zm9vYmFy"},
                                                                 {"\xff\xfe\xfd", "//79"}};
  for (auto [raw, text] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(raw)), text);
    EXPECT_EQ(base64_size(raw.size()), text.size());
    auto back = base64_decode(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, bytes_of(raw));
  }
}

TEST(Base64, RefusesWhatIsNotStrict) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Zg", "Invalid padding"},                       // padding missing
      {"Zg=", "Invalid padding"},                      // padding short
      {"Zm9v\nYmFy", "Invalid symbol 10, offset 4."},  // a line break inside
      {"Zm9v YmFy", "Invalid symbol 32, offset 4."},
      {"Zm-v", "Invalid symbol 45, offset 2."},  // URL-safe alphabet
      {"Zm_v", "Invalid symbol 95, offset 2."},
      {"Z", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zh==", "Invalid last symbol 104, offset 1."},  // left-over bits not zero
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Zg===", "Invalid symbol 61, offset 4."},
      {"Z=g=", "Invalid symbol 61, offset 1."},
  };
  for (auto [text, error] : cases) {
    auto got = base64_decode(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error(), error) << text;
  }
}

}  // namespace base64_test
}  // namespace velk::core::mail
