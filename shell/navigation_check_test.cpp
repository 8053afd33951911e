// Which addresses a window may go to.
#include "shell/navigation_check.hpp"

#include <gtest/gtest.h>

namespace velk::shell {
namespace navigation_check_test {

TEST(NavigationCheck, AllowsOnlyThePagesOwnAddresses) {
  struct Case {
    std::string_view address;
    bool allowed;
  };
  const Case cases[] = {
      {"about:blank", true},
      {"  ABOUT:BLANK \t", true},
      {"About:SrcDoc", true},
      {"about:blank#x", false},
      {"about:config", false},
      {"http://velkora.localhost/", true},
      {"https://velkora.localhost/index.html?x=1#y", true},
      {"HTTPS://VELKORA.LOCALHOST/a", true},
      {"http://velkora.localhost", true},
      {"velkora://localhost/index.html", true},
      {"VELKORA://LocalHost/assets/x.js", true},
      {"velkora://localhost:1420/", false},
      {"velkora://other/", false},
      {"velkora:///index.html", false},
      {"http://velkora.localhost:80/", false},
      {"https://user@velkora.localhost/", false},
      {"https://velkora.localhost@evil.example/", false},
      {"https://velkora.localhost.evil.example/", false},
      {"http://localhost/", false},
      {"https://example.com/", false},
      {"mailto:someone@example.com", false},
      {"file:///etc/passwd", false},
      {"data:text/html,hi", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"not an address", false},
  };
  for (const Case& c : cases) EXPECT_EQ(navigation_allowed(c.address), c.allowed) << c.address;
}

TEST(NavigationCheck, NamesOnlyTheSchemeOfARefusal) {
  EXPECT_EQ(refused_navigation_message("https://example.com/secret?q=1"), "a window was kept from going to https");
  EXPECT_EQ(refused_navigation_message(" file:///home/me/x"), "a window was kept from going to file");
}

}  // namespace navigation_check_test
}  // namespace velk::shell

namespace velk::shell {
namespace navigation_check_test {

TEST(LinkClicks, HandOnlyPlainWebAndMailClicksToTheSystem) {
  EXPECT_TRUE(click_opens_with_system({.address = "https://example.com", .new_window = true}));
  EXPECT_TRUE(click_opens_with_system({.address = "mailto:a@b.c", .ctrl = true}));
  EXPECT_TRUE(click_opens_with_system({.address = "tel:+4912345", .shift = true}));
  EXPECT_TRUE(click_opens_with_system({.address = "HTTP://example.com", .new_window = true}));
  // Target "_self" without a modifier stays for the navigation check, which refuses it.
  EXPECT_FALSE(click_opens_with_system({.address = "https://example.com"}));
  EXPECT_FALSE(click_opens_with_system({.address = "https://example.com", .button = 2, .new_window = true}));
  EXPECT_FALSE(click_opens_with_system({.address = "https://example.com", .meta = true, .new_window = true}));
  EXPECT_FALSE(click_opens_with_system({.address = "https://example.com", .ctrl = true, .alt = true}));
  EXPECT_FALSE(click_opens_with_system({.address = "file:///etc/passwd", .new_window = true}));
  EXPECT_FALSE(click_opens_with_system({.address = "javascript:alert(1)", .new_window = true}));
}

}  // namespace navigation_check_test
}  // namespace velk::shell

namespace velk::shell {
namespace navigation_check_test {

TEST(NavigationCheck, KnowsThePagesOwnAddresses) {
  EXPECT_TRUE(is_own_page_address("velkora://localhost/index.html"));
  EXPECT_FALSE(is_own_page_address("about:blank"));
  EXPECT_FALSE(is_own_page_address("https://velkora.localhost/"));
  EXPECT_FALSE(is_own_page_address("velkora://localhost:1/"));
}

// A development build takes its page from Vite's server: that one authority, over plain http,
// is the page too; nothing near it is.
TEST(NavigationCheck, AdmitsTheDevelopmentServerOnlyWhenOneIsGiven) {
  constexpr std::string_view dev = "127.0.0.1:5173";
  struct Case {
    std::string_view address;
    bool allowed;
    bool own_page;
  };
  const Case cases[] = {
      {"http://127.0.0.1:5173/index.html", true, true},
      {"HTTP://127.0.0.1:5173/src/main.ts?t=1", true, true},
      {"http://127.0.0.1:5173", true, false},
      {"https://127.0.0.1:5173/index.html", false, false},
      {"http://127.0.0.1:5174/index.html", false, false},
      {"http://localhost:5173/index.html", false, false},
      {"http://user@127.0.0.1:5173/index.html", false, false},
      {"http://127.0.0.1:5173.evil.example/", false, false},
      {"velkora://localhost/index.html", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(navigation_allowed(c.address, dev), c.allowed) << c.address;
    EXPECT_EQ(is_own_page_address(c.address, dev), c.own_page) << c.address;
  }
  EXPECT_FALSE(navigation_allowed("http://127.0.0.1:5173/index.html", {}));
  EXPECT_FALSE(is_own_page_address("http://127.0.0.1:5173/index.html", {}));
}

}  // namespace navigation_check_test
}  // namespace velk::shell
