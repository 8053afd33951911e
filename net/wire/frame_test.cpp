// Frames on a socketpair: the limits, bodies split and joined, and the JSON refusals of a body.
#include "net/wire/frame.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "core/protocol/wire.hpp"
#include "net/wire/handshake.hpp"
#include "net/wire/socket.hpp"

namespace velk::net {
namespace frame_test {

struct Pair {
  SocketStream a{Socket{}};
  SocketStream b{Socket{}};
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a = SocketStream(Socket(fds[0]));
    b = SocketStream(Socket(fds[1]));
  }
};

std::string head(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 8) & 0xff),
          static_cast<char>(n & 0xff)};
}

void send_raw(SocketStream& s, std::string_view bytes) {
  ASSERT_EQ(::send(s.socket().fd(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
}

TEST(Frame, TheLimitIsCheckedBeforeTheBodyIsRead) {
  Pair p;
  send_raw(p.a, head(frame_limit + 1) + "after");
  auto r = read_frame(p.b);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "protocol: peer announced a 67108865 byte message, over the 67108864 byte limit");
  // Nothing past the length was taken from the stream.
  char rest[5];
  EXPECT_EQ(::recv(p.b.socket().fd(), rest, 5, 0), 5);
  EXPECT_EQ(std::string_view(rest, 5), "after");
}

TEST(Frame, ABodyOfExactlyTheLimitPassesAndOneByteMoreIsNotWritten) {
  Pair p;
  std::string body(frame_limit, 'x');
  std::thread writer([&] { EXPECT_TRUE(write_frame(p.a, body)); });
  auto r = read_frame(p.b);
  writer.join();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), frame_limit);

  body.push_back('x');
  auto w = write_frame(p.a, body);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().text(), "protocol: message of 67108865 bytes exceeds the 67108864 byte limit");
}

TEST(Frame, TheGreetingLimitIsSmaller) {
  Pair p;
  send_raw(p.a, head(greeting_frame_limit + 1));
  auto r = read_frame(p.b, greeting_frame_limit);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "protocol: peer announced a 65537 byte message, over the 65536 byte limit");
}

TEST(Frame, TakeFrameWaitsForTheWholeFrameAndKeepsWhatFollows) {
  std::string two = head(2) + "{}" + head(3) + "[1]";
  auto first = take_frame(two);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, "{}");
  auto second = take_frame(two);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(**second, "[1]");
  EXPECT_TRUE(two.empty());

  const std::string whole = head(5) + "hello";
  std::string buffer;
  for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
    buffer.push_back(whole[i]);
    auto none = take_frame(buffer);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none) << "after " << i + 1 << " bytes";
  }
  buffer.push_back(whole.back());
  auto body = take_frame(buffer);
  ASSERT_TRUE(body && *body);
  EXPECT_EQ(**body, "hello");

  std::string over = head(frame_limit + 1);
  EXPECT_FALSE(take_frame(over));
}

TEST(Frame, BodyRefusalsNameTheirPlace) {
  struct Case {
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"", "json: EOF while parsing a value at line 1 column 0"},
      {R"({"id":1,"result":{"Ok":{"response":"done"}}} x)", "json: trailing characters at line 1 column 46"},
  };
  for (const auto& c : cases) {
    auto r = record_from_body<core::protocol::Reply>(c.body);
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error().text(), c.text);
  }
  EXPECT_TRUE(record_from_body<core::protocol::Reply>(std::string(R"({"id":1,"result":{"Ok":{"response":"done"}}})") +
                                                      " \r\n\t"));
  // The envelope skips its command without a nesting budget and without recursion, so any depth
  // reads there and the desk still learns which request was refused.
  auto nested = [](int levels) {
    return "{\"id\":1,\"command\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  EXPECT_TRUE(record_from_body<core::protocol::Envelope>(nested(100000)));
}

TEST(Frame, HandshakeRecordsReadAsTheyAreWritten) {
  Hello hello{1, "desk-a", "Office", false, std::nullopt, false};
  EXPECT_EQ(core::json::to_text(hello),
            R"({"protocol":1,"server":"desk-a","database":"Office","pairing_open":false,"database_id":null})");
  hello.pairs_here = true;
  auto back = record_from_body<Hello>(core::json::to_text(hello));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->pairs_here);
  EXPECT_FALSE(
      record_from_body<Hello>(R"({"protocol":1,"server":"a","database":"b","pairing_open":true})")->database_id);

  auto pair = record_from_body<Greeting>(
      R"({"args":{"device_name":"d","nonce":"n","proof":"p","extra":1},"greeting":"pair_here","x":[]})");
  ASSERT_TRUE(pair);
  ASSERT_TRUE(std::holds_alternative<greeting::PairHere>(*pair));
  EXPECT_FALSE(std::get<greeting::PairHere>(*pair).replaces);

  struct Refusal {
    std::string body;
    std::string text;
  };
  const Refusal refusals[] = {
      {R"({"greeting":"pairing","args":{}})",
       "unknown variant `pairing`, expected one of `pair`, `pair_here`, `authenticate`"},
      {R"({"greeting":"authenticate","args":{"device_token":"t","login":"l"}})", "missing field `password`"},
      {R"({"greeting":"pair","args":{"device_name":"d","nonce":"n","proof":"p"},"args":{}})", "duplicate field `args`"},
  };
  for (const auto& r : refusals) {
    auto read = record_from_body<Greeting>(r.body);
    ASSERT_FALSE(read) << r.body;
    EXPECT_TRUE(read.error().text().starts_with("json: " + r.text)) << read.error().text();
  }

  auto refused = record_from_body<Welcome>(R"({"welcome":"refused","args":{"reason":"no","said":null}})");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(std::get<welcome::Refused>(*refused).said);
  auto big = record_from_body<Welcome>(
      R"({"welcome":"authenticated","args":{"user_id":9007199254740993,"display_name":"A","is_admin":false}})");
  ASSERT_TRUE(big);
  EXPECT_EQ(std::get<welcome::Authenticated>(*big).user_id, 9007199254740993);
}

}  // namespace frame_test
}  // namespace velk::net
