// Reading requests and the loopback bridge's checks of them.
#include "shell/loopback/loopback_rules.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "shell/loopback/event_hub.hpp"
#include "shell/loopback/headless_window_host.hpp"
#include "shell/loopback/http_message.hpp"

namespace velk::shell {
namespace loopback_rules_test {

constexpr std::string_view token = "0123456789abcdef";

HttpRequest request(std::string_view head) { return parse_request_head(head).value(); }

TEST(HttpMessage, ReadsRequestHeads) {
  const HttpRequest r =
      request("POST /invoke/execute?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 12\r\nX-A: 1\r\nx-a:  2 ");
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/invoke/execute");
  EXPECT_EQ(r.query, "x=1");
  EXPECT_EQ(r.content_length, 12u);
  EXPECT_EQ(r.header("host"), "127.0.0.1:8080");
  EXPECT_EQ(r.header("x-a"), "1, 2");
  EXPECT_EQ(r.header("missing"), std::nullopt);
}

TEST(HttpMessage, RefusesMalformedHeads) {
  struct Case {
    std::string_view head;
    int status;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1", 400},  // no Host
      {"GET / HTTP/2\r\nHost: a", 505},
      {"GET  / HTTP/1.1\r\nHost: a", 400},
      {"GET http://a/ HTTP/1.1\r\nHost: a", 400},
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b", 400},  // two hosts
      {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 2", 400},
      {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: -1", 400},
      {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 1x", 400},
      {"POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked", 501},
      {"GET / HTTP/1.1\r\nHost a", 400},
      {"GET / HTTP/1.1\r\nBad Name: x\r\nHost: a", 400},
  };
  for (const Case& c : cases) {
    auto r = parse_request_head(c.head);
    ASSERT_FALSE(r.has_value()) << c.head;
    EXPECT_EQ(r.error(), c.status) << c.head;
  }
  EXPECT_TRUE(parse_request_head("GET / HTTP/1.0").has_value());
}

TEST(HttpMessage, DecodesQueryParameters) {
  EXPECT_EQ(query_parameter("a=1&token=x%2By+z&b", "token"), "x+y z");
  EXPECT_EQ(query_parameter("b", "b"), "");
  EXPECT_EQ(query_parameter("tokens=1", "token"), std::nullopt);
  EXPECT_EQ(http_response_text(404, {{"A", "b"}}, "no"),
            "HTTP/1.1 404 Not Found\r\nA: b\r\nContent-Length: 2\r\n\r\nno");
}

TEST(LoopbackRules, AcceptsOnlyTheLoopbackHostAndOrigin) {
  EXPECT_TRUE(loopback_host_allowed("127.0.0.1:8080", 8080));
  EXPECT_TRUE(loopback_host_allowed("localhost:8080", 8080));
  EXPECT_FALSE(loopback_host_allowed("127.0.0.1:8081", 8080));
  EXPECT_FALSE(loopback_host_allowed("127.0.0.1", 8080));
  EXPECT_FALSE(loopback_host_allowed("evil.example:8080", 8080));
  EXPECT_FALSE(loopback_host_allowed("127.0.0.2:8080", 8080));
  EXPECT_TRUE(loopback_origin_allowed("http://127.0.0.1:8080", 8080));
  EXPECT_FALSE(loopback_origin_allowed("null", 8080));
  EXPECT_FALSE(loopback_origin_allowed("https://127.0.0.1:8080", 8080));
  EXPECT_FALSE(loopback_origin_allowed("http://127.0.0.1:8080.evil.example", 8080));
}

TEST(LoopbackRules, DecidesEachRequest) {
  struct Case {
    std::string_view head;
    int status;
    bool test_start = true;  // started with --test-dialogs
  };
  const Case cases[] = {
      {"GET /?token=0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1:9", 0},
      {"GET /assets/a.js HTTP/1.1\r\nHost: 127.0.0.1:9", 0},  // the page's files need no token
      {"GET / HTTP/1.1\r\nHost: evil.example:9", 403},
      {"POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9", 401},
      {"POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdee", 401},
      {"POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdef0", 401},
      {"POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Basic 0123456789abcdef", 401},
      {"POST /invoke/execute?token=0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1:9", 401},  // never in the address
      {"POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdef", 0},
      {"POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9\r\nOrigin: http://evil.example\r\nAuthorization: Bearer 0123456789abcdef",
       403},
      {"POST /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9\r\nOrigin: http://127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdef",
       0},
      {"GET /invoke/execute HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdef", 405},
      {"GET /events HTTP/1.1\r\nHost: 127.0.0.1:9", 401},
      {"GET /events?token=0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1:9", 0},
      {"POST /test/dialog-answers HTTP/1.1\r\nHost: 127.0.0.1:9", 401},
      {"POST /test/dialog-answers HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdef", 0},
      {"POST /chooser/cancel HTTP/1.1\r\nHost: 127.0.0.1:9", 401},
      {"POST /chooser/cancel HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdef", 0},
      {"POST / HTTP/1.1\r\nHost: 127.0.0.1:9", 405},
      // An ordinary start has no test route: it is not found, token or not, but still only here.
      {"POST /test/dialog-answers HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer 0123456789abcdef", 0, false},
      {"POST /test/dialog-answers HTTP/1.1\r\nHost: 127.0.0.1:9", 0, false},
      {"POST /test/dialog-answers HTTP/1.1\r\nHost: evil.example:9", 403, false},
  };
  for (const Case& c : cases) {
    const HttpRequest r = request(c.head);
    EXPECT_EQ(refusal_status(r, match_route(r, c.test_start), token, 9), c.status) << c.head;
  }
  const HttpRequest answers = request("POST /test/dialog-answers HTTP/1.1\r\nHost: a");
  EXPECT_EQ(match_route(answers, true).route, Route::dialog_answers);
  EXPECT_EQ(match_route(answers, false).route, Route::not_found);
  EXPECT_EQ(match_route(request("POST /invoke/take_arrivals HTTP/1.1\r\nHost: a"), false).command, "take_arrivals");
  EXPECT_FALSE(token_matches("", ""));
}

TEST(LoopbackHooks, TravelAsEventsToEveryStream) {
  EventHub hub;
  HeadlessWindowHost host(hub);
  // No stream open: nobody could be asked, so a close goes ahead.
  EXPECT_FALSE(host.call_page_hook("main", PageHook::closing, 0));
  int wakes = 0;
  auto a = hub.subscribe([&] { ++wakes; });
  auto b = hub.subscribe([&] { ++wakes; });
  EXPECT_TRUE(host.call_page_hook("main", PageHook::news, 17));
  EXPECT_FALSE(host.call_page_hook("window-2", PageHook::arrivals, 0));
  EXPECT_TRUE(host.call_page_hook("main", PageHook::arrivals, 0));
  EXPECT_EQ(wakes, 4);
  EXPECT_EQ(a->take(), (std::vector<std::string>{"event: news\ndata: 17\n\n", "event: arrivals\ndata: \n\n"}));
  EXPECT_TRUE(a->take().empty());
  hub.unsubscribe(b);
  EXPECT_EQ(hub.publish(page_hook_event(PageHook::closing, 0)), 1u);
}

TEST(LoopbackHooks, AnswersDialogsFromTheQueue) {
  EventHub hub;
  HeadlessWindowHost host(hub);
  EXPECT_EQ(host.run_file_dialog({}), std::nullopt);
  EXPECT_FALSE(host.queue_dialog_answers(core::json::parsed_value_from_text(R"(["/a", 3])").value()).has_value());
  EXPECT_FALSE(host.queue_dialog_answers(core::json::parsed_value_from_text(R"({"a":1})").value()).has_value());
  ASSERT_TRUE(host.queue_dialog_answers(core::json::parsed_value_from_text(R"(["/a.csv", null, "/b.vlkt"])").value())
                  .has_value());
  EXPECT_EQ(host.run_file_dialog({}), std::filesystem::path("/a.csv"));
  EXPECT_EQ(host.run_file_dialog({}), std::nullopt);
  EXPECT_EQ(host.run_file_dialog({}), std::filesystem::path("/b.vlkt"));
  EXPECT_EQ(host.run_file_dialog({}), std::nullopt);
}

}  // namespace loopback_rules_test
}  // namespace velk::shell
