// Reading records from JSON text: the member rules, the syntax rules and their failure texts.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/protocol/engine_state.hpp"

namespace velk::core::json::text_sample {

struct Text {
  std::optional<std::uint32_t> max_len;
};
struct Memo {};
struct FieldType : std::variant<Text, Memo> {
  using variant::variant;
};
constexpr auto describe(For<FieldType>) {
  return internally_tagged<FieldType>("FieldType", "kind", alt<Text>("text", member("max_len", &Text::max_len)),
                                      alt<Memo>("memo"));
}

struct Field {
  std::string name;
  Content held;
  std::vector<FieldType> types;
};
constexpr auto describe(For<Field>) {
  return record("Field", member("name", &Field::name), member("held", &Field::held, defaulted),
                member("types", &Field::types, defaulted));
}

}  // namespace velk::core::json::text_sample

namespace velk::core::json {
namespace read_text_test {

template <class T>
std::string failure(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (r) return "read";
  return r.error().text();
}

struct Case {
  const char* text;
  const char* failure;  // "read" when the text reads
};

TEST(ReadText, LockMembers) {
  const Case cases[] = {
      {R"({"yours":false,"holder":"Office"})", "read"},
      {R"({"holder":"Office","yours":true})", "read"},
      {R"(  {"yours":true,"holder":"A","extra":[1,{"x":null}]}  )", "read"},
      {"{\"yours\":true,\"holder\":\"A\"}\n", "read"},
      {R"([true,"Office"])", "read"},
      {R"({"yours":true})", "missing field `holder` at line 1 column 14"},
      {R"({})", "missing field `yours` at line 1 column 2"},
      {R"({"yours":true,"yours":false})", "duplicate field `yours` at line 1 column 21"},
      {R"({"yours":1,"holder":"A"})", "invalid type: integer `1`, expected a boolean at line 1 column 10"},
      {R"({"yours":true,"holder":null})", "invalid type: null, expected a string at line 1 column 27"},
      {R"({"yours":true,"holder":5})", "invalid type: integer `5`, expected a string at line 1 column 24"},
      {R"({"yours":"true","holder":"A"})", "invalid type: string \"true\", expected a boolean at line 1 column 15"},
      {R"([true])", "invalid length 1, expected struct Lock with 2 elements at line 1 column 6"},
      {R"([])", "invalid length 0, expected struct Lock with 2 elements at line 1 column 2"},
      {R"([true,"A",3])", "trailing characters at line 1 column 11"},
      {R"([true,"A",])", "trailing comma at line 1 column 11"},
      {R"("Office")", "invalid type: string \"Office\", expected struct Lock at line 1 column 8"},
      {R"(7)", "invalid type: integer `7`, expected struct Lock at line 1 column 1"},
      {R"({"Yours":true,"holder":"A"})", "missing field `yours` at line 1 column 27"},
      {R"({"yo\u0075rs":true,"holder":"A"})", "read"},
      {R"({"yours":true,"holder":"A"} x)", "trailing characters at line 1 column 29"},
      {"{\"yours\":true,\n\"holder\":\"A\"", "EOF while parsing an object at line 2 column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure<protocol::Lock>(c.text), c.failure) << c.text;
}

TEST(ReadText, SyntaxFailures) {
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"({"a":1,2:3})", "key must be a string at line 1 column 8"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"(["abc)", "EOF while parsing a string at line 1 column 5"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[nul", "EOF while parsing a value at line 1 column 4"},
      {"[x]", "expected value at line 1 column 2"},
      {R"(["\q"])", "invalid escape at line 1 column 4"},
      {R"(["\u12G4"])", "invalid escape at line 1 column 8"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[-", "EOF while parsing a value at line 1 column 2"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1.e5]", "invalid number at line 1 column 4"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[-1e400]", "number out of range at line 1 column 7"},
      {"[\"a\x01\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"\xff\"]", "invalid unicode code point at line 1 column 4"},
      {R"(["\ud800"])", "unexpected end of hex escape at line 1 column 9"},
      {R"(["\ud800\n"])", "unexpected end of hex escape at line 1 column 10"},
      {R"(["\udc00"])", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"(["\ud800\u0041"])", "lone leading surrogate in hex escape at line 1 column 14"},
      {"[1]\n", "read"},
      {"[1] 2", "trailing characters at line 1 column 5"},
      {"[1]\n\n  x", "trailing characters at line 3 column 3"},
      {"[NaN]", "expected value at line 1 column 2"},
      {"['a']", "expected value at line 1 column 2"},
      {"[1]/*c*/", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure<json::Content>(c.text), c.failure) << c.text;
}

// A string is taken several bytes at a time where nothing in it needs a closer look: whatever ends
// or interrupts it, at any distance from its start and from the end of the text, reads as it would
// byte by byte, as a value and as a key.
TEST(ReadText, StringsEndedOrInterruptedAnywhere) {
  struct Stop {
    std::string bytes;    // what follows the run of letters
    std::string read;     // what the string reads as after the letters, when it reads
    std::string failure;  // else the failure, found at the column of the byte `at` bytes into `bytes`
    std::size_t at = 0;
  };
  const Stop stops[] = {
      {"\"", "", "", 0},
      {"\\n\"", "\n", "", 0},
      {"\\u00e9\"", "\xc3\xa9", "", 0},
      {"\xc3\xa9\"", "\xc3\xa9", "", 0},
      {"\x7f\"", "\x7f", "", 0},
      {"\x01\"", "", "control character (\\u0000-\\u001F) found while parsing a string", 1},
      {"\xff\"", "", "invalid unicode code point", 2},
      {"\xc3\"", "", "invalid unicode code point", 2},
      {"", "", "EOF while parsing a string", 0},
  };
  for (const Stop& stop : stops) {
    for (std::size_t n = 0; n <= 40; ++n) {
      const std::string letters(n, 'a');
      // The string alone, ending the text, or inside a list with a byte after it.
      for (const bool alone : {true, false}) {
        const std::string open = alone ? "\"" : "[\"";
        const std::string text = open + letters + stop.bytes + (alone || stop.bytes.empty() ? "" : "]");
        std::string got;
        if (alone) {
          auto r = json::from_text<std::string>(text);
          got = r ? "=" + *r : r.error().text();
        } else {
          auto r = json::from_text<std::vector<std::string>>(text);
          got = r ? "=" + r->at(0) : r.error().text();
        }
        const std::size_t column = open.size() + n + stop.at;
        const std::string want = stop.failure.empty() ? "=" + letters + stop.read
                                                      : stop.failure + " at line 1 column " + std::to_string(column);
        EXPECT_EQ(got, want) << n << " " << text;
      }
      // The same bytes as a key of an object.
      if (stop.failure.empty()) {
        auto keyed = json::from_text<std::map<std::string, int>>("{\"" + letters + stop.bytes + ":1}");
        ASSERT_TRUE(keyed) << n << " " << stop.bytes;
        EXPECT_EQ(keyed->begin()->first, letters + stop.read) << n << " " << stop.bytes;
      }
    }
  }
}

}  // namespace read_text_test
}  // namespace velk::core::json

namespace velk::core::json {
namespace read_text_test {

using json::text_sample::Field;
using json::text_sample::FieldType;

TEST(ReadText, InternallyTaggedRecords) {
  const Case cases[] = {
      {R"({"max_len":40,"kind":"text"})", "read"},
      {R"({"kind":"memo","max_len":40})", "read"},
      {R"({"kind":"text","kind":"memo"})", "duplicate field `kind` at line 1 column 21"},
      {R"({"max_len":40})", "missing field `kind` at line 1 column 14"},
      {R"("memo")", "invalid type: string \"memo\", expected internally tagged enum FieldType at line 1 column 6"},
      {R"({"kind":"text","max_len":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 28"},
      {R"({"kind":"text","max_len":1,"max_len":2})", "duplicate field `max_len` at line 1 column 39"},
      {R"(["text",40])", "read"},
      {R"(["text"])", "invalid length 0, expected struct variant FieldType::Text with 1 element at line 1 column 8"},
      {R"({"kind":"memo","x":"\ud800"})", "unexpected end of hex escape at line 1 column 27"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure<FieldType>(c.text), c.failure) << c.text;
  auto memo = json::from_text<FieldType>(R"({"kind":"memo","max_len":40})");
  EXPECT_EQ(memo->index(), 1u);
  auto text = json::from_text<FieldType>(R"({"max_len":40,"kind":"text"})");
  EXPECT_EQ(std::get<0>(*text).max_len, 40u);
  EXPECT_EQ(json::to_text(*text), R"({"kind":"text","max_len":40})");
  EXPECT_EQ(json::to_text(FieldType{json::text_sample::Memo{}}), R"({"kind":"memo"})");
}

// Every fraction and exponent reads as the nearest double, whichever way it is converted.
TEST(ReadText, NumbersAreTheNearestDouble) {
  const char* texts[] = {"0.1",
                         "12.51",
                         "-1e-22",
                         "3.0e+22",
                         "1e23",
                         "9007199254740993.0",
                         "0.30000000000000004",
                         "123456.789e-3",
                         "4.9e-324",
                         "2.2250738585072014e-308",
                         "1.7976931348623157e308",
                         "-0.0",
                         "0.0000000000000000000000001",
                         "900719925474099.1",
                         "9007199254740.991e3",
                         "1e-23"};
  for (const char* t : texts) {
    double expected = 0;
    std::string_view text(t);
    std::from_chars(text.data(), text.data() + text.size(), expected);
    json::TextReader rd(text);
    json::Number n;
    ASSERT_TRUE(rd.number(n)) << t;
    EXPECT_EQ(n.kind, json::Number::Kind::f64) << t;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(n.f), std::bit_cast<std::uint64_t>(expected)) << t;
  }
}

std::string nested(int levels, const char* open, const char* close) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

TEST(ReadText, NestingBudget) {
  // The record's own object is the first level.
  EXPECT_EQ(failure<Field>(R"({"name":"a","held":)" + nested(126, "[", "]") + "}"), "read");
  EXPECT_EQ(failure<Field>(R"({"name":"a","held":)" + nested(127, "[", "]") + "}"),
            "recursion limit exceeded at line 1 column 146");
  // Skipped values nest as deep as they like.
  EXPECT_EQ(failure<Field>(R"({"name":"a","skipped":)" + nested(500, "[", "]") + "}"), "read");
  EXPECT_EQ(failure<Field>(R"({"name":"a","skipped":)" + std::string(100000, '[') + "{\"a\":1}" +
                           std::string(100000, ']') + "}"),
            "read");
  EXPECT_EQ(failure<json::Content>(nested(100000, "[", "]")), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(failure<json::Content>(nested(127, "[", "]")), "read");
  EXPECT_EQ(
      failure<std::vector<FieldType>>(nested(1, "[", "") + R"({"kind":"memo","x":)" + nested(126, "[", "]") + "}]"),
      "recursion limit exceeded at line 1 column 146");
}

TEST(ReadText, SkippedMembersAreCheckedForSyntaxOnly) {
  EXPECT_EQ(failure<Field>("{\"name\":\"a\",\"x\":\"\xff\"}"), "read");
  EXPECT_EQ(failure<Field>("{\"name\":\"\xff\"}"), "invalid unicode code point at line 1 column 11");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":"\udc00\ud800x"})"), "read");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":"\q"})"), "invalid escape at line 1 column 19");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":[1,]})"), "expected value at line 1 column 20");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":{"a":1,}})"), "key must be a string at line 1 column 24");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":1.})"), "invalid number at line 1 column 19");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":[1 2]})"), "expected `,` or `]` at line 1 column 20");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":{"a" 1}})"), "expected `:` at line 1 column 22");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":[)"), "EOF while parsing a list at line 1 column 17");
  EXPECT_EQ(failure<Field>(R"({"name":"a","x":1e999})"), "read");
  // A held member keeps what it was given, repeated keys included.
  auto f = json::from_text<Field>(R"({"name":"a","held":{"k":1,"k":[2.5,-3,"s",null,true]}})");
  ASSERT_TRUE(f);
  EXPECT_EQ(json::to_text(f->held), R"({"k":1,"k":[2.5,-3,"s",null,true]})");
}

}  // namespace read_text_test
}  // namespace velk::core::json
