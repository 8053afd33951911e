// The JSON text the bridge reads from the page and writes back to it.
#include "shell/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velk::shell {
namespace {

TEST(JsonText, ReadsDocumentsIntoTrees) {
  auto v = read_json_text(R"( {"b":[1,-2,3.5,true,null],"a":"x\u00e9\ud83d\ude00\n"} )");
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ((*v)["b"][0], 1);
  EXPECT_TRUE((*v)["b"][0].is_number_integer());
  EXPECT_EQ((*v)["b"][1], -2);
  EXPECT_TRUE((*v)["b"][2].is_number_float());
  EXPECT_EQ((*v)["a"], "x\xC3\xA9\xF0\x9F\x98\x80\n");
  // Keys come out in byte order, whatever order they were sent in.
  EXPECT_EQ(write_json_text(*v), R"({"a":"xé😀\n","b":[1,-2,3.5,true,null]})");
}

TEST(JsonText, KeepsLargeWholeNumbersWhole) {
  auto big = read_json_text("18446744073709551615");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->get<std::uint64_t>(), 18446744073709551615u);
  auto low = read_json_text("-9223372036854775808");
  ASSERT_TRUE(low.has_value());
  EXPECT_EQ(low->get<std::int64_t>(), INT64_MIN);
  auto beyond = read_json_text("18446744073709551616");
  ASSERT_TRUE(beyond.has_value());
  EXPECT_TRUE(beyond->is_number_float());
}

TEST(JsonText, RefusesWhatIsNotJson) {
  const char* bad[] = {
      "",           "{",           "[1,]",          "{\"a\":1,}",       "{\"a\" 1}",     "{a:1}",
      "01",         "1.",          ".5",            "-",                "1e",            "+1",
      "tru",        "nul",         "\"a",           "\"\\x\"",          "\"\\ud800\"",   "\"\\udc00x\"",
      "\"a\tb\"",   "[1] [2]",     "{\"a\":1,\"a\":2}", "1e999",        "NaN",           "'a'",
      "\"\xC3\"",   "\"\xED\xA0\x80\"", "\"\xC0\xAF\"",
  };
  for (const char* text : bad) {
    auto v = read_json_text(text);
    EXPECT_FALSE(v.has_value()) << "accepted: " << text;
  }
  EXPECT_EQ(read_json_text("[1,]").error(), "unexpected character at byte 3");
  EXPECT_EQ(read_json_text(R"({"a":1,"a":2})").error(), "duplicate key at byte 7");
}

TEST(JsonText, LimitsNesting) {
  std::string deep(300, '[');
  deep += std::string(300, ']');
  EXPECT_FALSE(read_json_text(deep).has_value());
  EXPECT_TRUE(read_json_text(deep, 400).has_value());
}

TEST(JsonText, WritesEscapesAndNumbers) {
  Json v = Json::object();
  v["t"] = std::string("q\"\\\x01\xE2\x80\xA8/");
  v["d"] = 0.1;
  v["w"] = 2.0;
  v["n"] = std::numeric_limits<double>::infinity();
  v["i"] = -7;
  EXPECT_EQ(write_json_text(v), R"({"d":0.1,"i":-7,"n":null,"t":"q\"\\\u0001\u2028/","w":2})");
  EXPECT_EQ(write_json_text(Json::array()), "[]");
  EXPECT_EQ(write_json_text(Json::object()), "{}");
  EXPECT_EQ(write_json_text(Json()), "null");
}

TEST(JsonText, RoundTripsItsOwnText) {
  const std::string text = R"({"a":[{},[],"",0,-1.25e-7,false],"b\u0000c":"\u001f"})";
  auto v = read_json_text(text);
  ASSERT_TRUE(v.has_value()) << v.error();
  auto again = read_json_text(write_json_text(*v));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*v, *again);
}

}  // namespace
}  // namespace velk::shell
