// Reading records from JSON text: the member rules, the syntax rules and their failure texts.
#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/protocol/engine_state.hpp"

namespace velk::core {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(failure<Lock>(c.text), c.failure) << c.text;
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

}  // namespace
}  // namespace velk::core
