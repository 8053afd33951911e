// Parsed values: records read from them and written into them, and their text form.
#include "core/json/parsed_value.hpp"

#include <gtest/gtest.h>

#include "core/protocol/engine_state.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::json::parsed_sample {

struct ListTables {};
struct DropField {
  std::string table, field;
};
struct Widths {
  std::uint8_t small = 0;
  std::uint32_t mid = 0;
  std::uint64_t big = 0;
  std::int64_t id = 0;
  std::optional<std::string> note;
  bool flag = false;
};
struct Command : std::variant<ListTables, DropField, Widths> {
  using variant::variant;
};
constexpr auto describe(For<Command>) {
  return adjacently_tagged<Command>(
      "Command", "command", "args", alt<ListTables>("list_tables"),
      alt<DropField>("drop_field", member("table", &DropField::table), member("field", &DropField::field)),
      alt<Widths>("widths", member("small", &Widths::small, defaulted), member("mid", &Widths::mid, defaulted),
                  member("big", &Widths::big, defaulted), member("id", &Widths::id, defaulted),
                  member("note", &Widths::note), member("flag", &Widths::flag, defaulted)));
}

struct Request {
  std::uint64_t id = 0;
  Command command;
};
constexpr auto describe(For<Request>) {
  return record("Request", member("id", &Request::id), member("command", &Request::command));
}

enum class Align { left, center, right };
constexpr auto describe(For<Align>) { return names<Align>("Align", "left", "center", "right"); }

}  // namespace velk::core::json::parsed_sample

namespace velk::core::json {
namespace parsed_value_test {

using parsed_sample::Command;

template <class T>
std::string outcome(const char* text) {
  auto value = parsed_value_from_text(text);
  if (!value) return "bad text: " + value.error().text();
  auto r = from_parsed_value<T>(*value);
  return r ? std::string("read") : r.error().text();
}

struct Case {
  const char* text;
  const char* outcome;
};

TEST(ParsedValue, CommandsAndMembers) {
  const Case cases[] = {
      {R"({"command":"drop_field","args":{"table":"t","field":"f"}})", "read"},
      {R"({"args":{"field":"f","table":"t"},"command":"drop_field"})", "read"},
      {R"({"command":"list_tables"})", "read"},
      {R"({"command":"list_tables","args":null})", "read"},
      {R"({"command":"list_tables","args":{}})", "invalid type: map, expected unit variant Command::ListTables"},
      {R"({"command":"drop_field","args":["t","f"]})",
       "invalid type: sequence, expected struct variant Command::DropField"},
      {R"({"args":{"table":"t","field":"f"}})", "missing field `command`"},
      {R"({"command":"drop_field"})", "missing field `args`"},
      {R"({"command":"drop_field","args":{"table":"t","field":"f","x":1},"y":2})", "read"},
      {R"({"command":"widths","args":{"small":255}})", "read"},
      {R"({"command":"widths","args":{"small":256}})", "invalid value: integer `256`, expected u8"},
      {R"({"command":"widths","args":{"small":1.0}})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"command":"widths","args":{"mid":5.0}})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"command":"widths","args":{"big":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"command":"widths","args":{"big":18446744073709551616}})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"command":"widths","args":{"id":9223372036854775807}})", "read"},
      {R"({"command":"widths","args":{"id":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"command":"widths","args":{"id":-9223372036854775808}})", "read"},
      {R"({"command":"widths","args":{"note":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"command":"widths","args":{"note":null}})", "read"},
      {R"({"command":"widths","args":{"flag":0}})", "invalid type: integer `0`, expected a boolean"},
      {R"({"command":"widths","args":{"flag":"true"}})", "invalid type: string \"true\", expected a boolean"},
      {R"({"command":"widths","args":{"flag":null}})", "invalid type: null, expected a boolean"},
      {R"({"command":"drop","args":{}})",
       "unknown variant `drop`, expected one of `list_tables`, `drop_field`, `widths`"},
      {R"(["drop_field",{"table":"t","field":"f"}])", "read"},
      {R"("list_tables")", "invalid type: string \"list_tables\", expected adjacently tagged enum Command"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Command>(c.text), c.outcome) << c.text;
}

TEST(ParsedValue, RecordsAndNames) {
  const Case locks[] = {
      {R"({"yours":true,"holder":"A"})", "read"},
      {R"([true,"A"])", "read"},
      {R"([true])", "invalid length 1, expected struct Lock with 2 elements"},
      {R"([true,"A",3])", "invalid length 3, expected fewer elements in array"},
      {R"({"yours":true})", "missing field `holder`"},
      {R"({"yours":true,"yours":false,"holder":"A"})", "read"},  // the later key stands
      {R"(7)", "invalid type: integer `7`, expected struct Lock"},
  };
  for (const auto& c : locks) EXPECT_EQ(outcome<protocol::Lock>(c.text), c.outcome) << c.text;
  const Case aligns[] = {
      {R"("center")", "read"},
      {R"({"center":null})", "read"},
      {R"({"center":null,"left":null})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"center":5})", "invalid type: integer `5`, expected unit"},
      {R"(3)", "invalid type: integer `3`, expected string or map"},
      {R"("Center")", "unknown variant `Center`, expected one of `left`, `center`, `right`"},
  };
  for (const auto& c : aligns) EXPECT_EQ(outcome<parsed_sample::Align>(c.text), c.outcome) << c.text;
  // A tagged record inside is read as held content, so its tag may be a position; a name in the
  // parsed value itself may not be, nor a key with an empty object.
  EXPECT_EQ(outcome<parsed_sample::Align>(R"({"center":{}})"), "invalid type: map, expected unit");
  EXPECT_EQ(outcome<Command>(R"([1,{"table":"t","field":"f"}])"),
            "invalid type: integer `1`, expected variant identifier");
  EXPECT_EQ(outcome<protocol::Notice>(R"({"notice":2})"), "read");
  EXPECT_EQ(outcome<protocol::Notice>(R"({"notice":"row_changed","table":"t"})"), "missing field `id`");
}

TEST(ParsedValue, WritingARecordSortsKeys) {
  parsed_sample::Request request{12, parsed_sample::DropField{"people", "name"}};
  auto value = to_parsed_value(request);
  ASSERT_TRUE(value);
  EXPECT_EQ(content_text(*value),
            R"({"command":{"args":{"field":"name","table":"people"},"command":"drop_field"},"id":12})");
  EXPECT_EQ(to_text(request),
            R"({"id":12,"command":{"command":"drop_field","args":{"table":"people","field":"name"}}})");
  auto back = from_parsed_value<parsed_sample::Request>(*value);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(std::get<parsed_sample::DropField>(back->command).field, "name");
  // Numbers keep their kind; doubles that are not finite become null.
  auto numbers = std::get<Content::Seq>(to_parsed_value(std::vector<double>{1.5, std::nan("")})->node);
  EXPECT_TRUE(std::holds_alternative<double>(numbers[0].node));
  EXPECT_TRUE(numbers[1].is_null());
  EXPECT_TRUE(std::holds_alternative<std::uint64_t>(to_parsed_value(std::int64_t{5})->node));
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(to_parsed_value(std::int64_t{-5})->node));
  EXPECT_EQ(content_text(*to_parsed_value(value::Value::integer(9007199254740992))),
            R"({"type":"integer","value":"9007199254740992"})");
}

TEST(ParsedValue, KeysInByteOrderAndTheLaterOfTwoStands) {
  auto v = parsed_value_from_text(R"({"b":1,"a":[{"d":1,"c":2,"d":4}],"é":0,"B":null,"b":3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(content_text(*v), R"({"B":null,"a":[{"c":2,"d":4}],"b":3,"é":0})");
  // Its text read again is the same value, whatever the order and repetition of keys it came in.
  const char* texts[] = {R"({"x":{"z":1,"y":[true,-2,2.5]},"w":"t","x":2})", R"([{"k":1,"k":{"j":null,"i":[]}}])", "7"};
  for (const char* text : texts) {
    const Content once = *parsed_value_from_text(text);
    EXPECT_EQ(*parsed_value_from_text(content_text(once)), once) << text;
  }
}

TEST(ParsedValue, TextIntoValue) {
  EXPECT_EQ(content_text(*parsed_value_from_text(R"({"b":1,"a":[true,null,-2,2.5,"x"],"b":3})")),
            R"({"a":[true,null,-2,2.5,"x"],"b":3})");
  EXPECT_EQ(parsed_value_from_text("[1,]").error().text(), "trailing comma at line 1 column 4");
  EXPECT_EQ(content_text(*parsed_value_from_text("-0")), "-0.0");
}

// Free-form text (stored settings, the page's calls) is read as a parsed value: it keeps whole
// numbers exact and refuses what is not JSON with the text reader's own messages.
TEST(ParsedValue, TextKeepsNumbersAndRefusesBadText) {
  const Case kept[] = {
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9007199254740993", "9007199254740993"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"2.0", "2.0"},
      {" [1,-2,3.5,true,null] \n", "[1,-2,3.5,true,null]"},
      {R"("x\u00e9\ud83d\ude00\n\/")", "\"x\xC3\xA9\xF0\x9F\x98\x80\\n/\""},
      {R"({"b\u0000c":"\u001f","a":[{},[],""]})", R"({"a":[{},[],""],"b\u0000c":"\u001f"})"},
  };
  for (const auto& c : kept) {
    auto t = parsed_value_from_text(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error().text();
    EXPECT_EQ(content_text(*t), c.outcome) << c.text;
    EXPECT_EQ(parsed_value_from_text(content_text(*t)), t) << c.text;
  }
  EXPECT_TRUE(std::holds_alternative<std::uint64_t>(parsed_value_from_text("18446744073709551615")->node));
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(parsed_value_from_text("-1")->node));

  const Case refused[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{a:1}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {".5", "expected value at line 1 column 1"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {"1e999", "number out of range at line 1 column 5"},
      {"NaN", "expected value at line 1 column 1"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"nul!", "expected ident at line 1 column 4"},
      {"'a'", "expected value at line 1 column 1"},
      {"\"a", "EOF while parsing a string at line 1 column 2"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xC3\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"[1] [2]", "trailing characters at line 1 column 5"},
      {"[1,\n]", "trailing comma at line 2 column 1"},
  };
  for (const auto& c : refused) {
    auto t = parsed_value_from_text(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().text(), c.outcome) << c.text;
  }
}

TEST(ParsedValue, TextKeepsTheNestingBudget) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parsed_value_from_text(nested(127)));
  EXPECT_EQ(parsed_value_from_text(nested(128)).error().message, "recursion limit exceeded");
  EXPECT_EQ(parsed_value_from_text(nested(100000)).error().message, "recursion limit exceeded");
}

}  // namespace parsed_value_test
}  // namespace velk::core::json
