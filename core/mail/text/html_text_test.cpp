// The text of HTML mail bodies: the layout that decides what a message table stores.
#include "core/mail/text/html_text.hpp"

#include <gtest/gtest.h>

namespace velk::core::mail {
namespace html_text_test {

TEST(HtmlToText, BlocksLinesAndSpaces) {
  struct Case {
    std::string_view html;
    std::string_view text;
  };
  const Case cases[] = {
      {"<p>One  <b>two</b>\nthree</p><p>four</p>", "One two three\nfour"},
      {"<div>a<br>b<br/>c</div>", "a\nb\nc"},
      {"<html><head><title>T</title><style>p{color:red}</style></head><body>x<script>bad()</script></body></html>",
       "x"},
      {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
      {"<pre>  keep\n   this</pre>", "  keep\n   this"},
      {"<ul><li>one</li><li>two</li></ul>", "one\ntwo"},
      {"caf&eacute; &amp; &lt;tag&gt;", "café & <tag>"},
      {"<p>unclosed <b>bold", "unclosed bold"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

TEST(HtmlToText, DeepNestingIsNoCrash) {
  std::string html;
  for (int i = 0; i < 100000; ++i) html += "<div>";
  html += "deep";
  EXPECT_NO_FATAL_FAILURE(html_to_text(html));
}

}  // namespace html_text_test
}  // namespace velk::core::mail
