// Cell values and user messages as JSON: written forms, counts and the three readers.
#include "core/value/convert/value_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/parsed_value.hpp"
#include "core/value/said/said_json.hpp"

namespace velk::core::value {
namespace value_json_test {

TEST(ValueJson, WrittenForms) {
  struct Case {
    Value value;
    const char* text;
  };
  const Case cases[] = {
      {Value::null(), R"({"type":"null"})"},
      {Value::text("a\"b"), R"({"type":"text","value":"a\"b"})"},
      {Value::integer(9007199254740991), R"({"type":"integer","value":9007199254740991})"},
      {Value::integer(9007199254740992), R"({"type":"integer","value":"9007199254740992"})"},
      {Value::integer(-9007199254740991), R"({"type":"integer","value":-9007199254740991})"},
      {Value::integer(-9007199254740992), R"({"type":"integer","value":"-9007199254740992"})"},
      {Value::integer(std::numeric_limits<std::int64_t>::min()),
       R"({"type":"integer","value":"-9223372036854775808"})"},
      {Value::integer(std::numeric_limits<std::int64_t>::max()), R"({"type":"integer","value":"9223372036854775807"})"},
      {Value::number(3), R"({"type":"number","value":3.0})"},
      {Value::number(std::nan("")), R"({"type":"number","value":null})"},
      {Value::boolean(true), R"({"type":"boolean","value":true})"},
      {Value::decimal("-12.50"), R"({"type":"decimal","value":"-12.50"})"},
      {Value::date("2026-12-15"), R"({"type":"date","value":"2026-12-15"})"},
      {Value::time("09:30:00"), R"({"type":"time","value":"09:30:00"})"},
      {Value::timestamp("2026-12-15 09:30:00"), R"({"type":"timestamp","value":"2026-12-15 09:30:00"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_text(c.value), c.text);
    EXPECT_EQ(json::byte_count(c.value), std::string_view(c.text).size()) << c.text;
    EXPECT_EQ(json::content_text(*json::to_parsed_value(c.value)), c.text);
  }
  EXPECT_EQ(json::byte_count(Value::integer(std::numeric_limits<std::int64_t>::min())), 49u);
  EXPECT_EQ(json::to_text(std::optional<Value>{}), "null");
  EXPECT_EQ(json::to_text(std::optional<Value>{Value::null()}), R"({"type":"null"})");
}

std::string outcome(std::string_view text, Value* out = nullptr) {
  auto r = json::from_text<Value>(text);
  if (!r) return r.error().text();
  if (out) *out = *r;
  return "read";
}

TEST(ValueJson, ReadsFromText) {
  struct Case {
    const char* text;
    const char* outcome;
    Value value;
  };
  const Case cases[] = {
      {R"({"type":"integer","value":"9007199254740993"})", "read", Value::integer(9007199254740993)},
      {R"({"type":"integer","value":42})", "read", Value::integer(42)},
      {R"({"type":"integer","value":"42"})", "read", Value::integer(42)},
      {R"({"type":"integer","value":" +0042 "})", "read", Value::integer(42)},
      {R"({"type":"integer","value":"\u00a0-7\u3000"})", "read", Value::integer(-7)},
      {R"({"type":"integer","value":"-9223372036854775808"})", "read", Value::integer(INT64_MIN)},
      {R"({"type":"integer","value":""})", "'' is not a whole number at line 1 column 28", {}},
      {R"({"type":"integer","value":"+"})", "'+' is not a whole number at line 1 column 29", {}},
      {R"({"type":"integer","value":" 1.5"})", "' 1.5' is not a whole number at line 1 column 32", {}},
      {R"({"type":"integer","value":"1e3"})", "'1e3' is not a whole number at line 1 column 31", {}},
      {R"({"type":"integer","value":"1,000"})", "'1,000' is not a whole number at line 1 column 33", {}},
      {R"({"type":"integer","value":"\u0661"})", "'\u0661' is not a whole number at line 1 column 34", {}},
      {R"({"type":"integer","value":"9223372036854775808"})",
       "'9223372036854775808' is not a whole number at line 1 column 47",
       {}},
      {R"({"type":"integer","value":1.5})",
       "data did not match any variant of untagged enum Written at line 1 column 29",
       {}},
      {R"({"type":"integer","value":9223372036854775808})",
       "data did not match any variant of untagged enum Written at line 1 column 45",
       {}},
      {R"({"type":"integer","value":true})",
       "data did not match any variant of untagged enum Written at line 1 column 30",
       {}},
      {R"({"type":"null"})", "read", Value::null()},
      {R"({"type":"null","value":null})", "read", Value::null()},
      {R"({"type":"null","value":0})",
       "invalid type: integer `0`, expected unit variant Value::Null at line 1 column 24",
       {}},
      {R"({"value":"abc","type":"text"})", "read", Value::text("abc")},
      {R"({"type":"text","value":"a","note":1})", "read", Value::text("a")},
      {R"({"type":"text","value":" a "})", "read", Value::text(" a ")},
      {R"({"type":"text","value":"a","value":"b"})", "duplicate field `value` at line 1 column 34", {}},
      {R"({"type":"text","type":"text"})", "duplicate field `type` at line 1 column 21", {}},
      {R"({"type":"Text","value":"a"})",
       "unknown variant `Text`, expected one of `null`, `text`, `integer`, `number`, `boolean`, `decimal`, `date`, "
       "`time`, `timestamp` at line 1 column 14",
       {}},
      {R"({"type":{"text":null},"value":"a"})", "read", Value::text("a")},
      {R"({"value":"a"})", "missing field `type` at line 1 column 13", {}},
      {R"({"type":"text"})", "missing field `value` at line 1 column 15", {}},
      {R"(["integer",5])", "read", Value::integer(5)},
      {R"(["null"])", "invalid length 1, expected adjacently tagged enum Value at line 1 column 8", {}},
      {R"([])", "invalid length 0, expected adjacently tagged enum Value at line 1 column 2", {}},
      {R"(["text","a",1])", "trailing characters at line 1 column 13", {}},
      {R"([{"text":null},"a"])", "invalid type: map, expected variant identifier at line 1 column 1", {}},
      {R"("abc")", "invalid type: string \"abc\", expected adjacently tagged enum Value at line 1 column 5", {}},
      {R"(null)", "invalid type: null, expected adjacently tagged enum Value at line 1 column 4", {}},
      {R"({"type":"number","value":3})", "read", Value::number(3)},
      {R"({"type":"number","value":"3"})", "invalid type: string \"3\", expected f64 at line 1 column 28", {}},
      {R"({"type":"boolean","value":1})", "invalid type: integer `1`, expected a boolean at line 1 column 27", {}},
      {R"({"type":"date","value":20261215})",
       "invalid type: integer `20261215`, expected a string at line 1 column 31",
       {}},
      // The written form breaking off late: the refusal is the one of the general reading.
      {R"({"type" : "date" , "value" : "2026-01-02" })", "read", Value::date("2026-01-02")},
      {R"({"type":"integer","value":-9223372036854775808})", "read", Value::integer(INT64_MIN)},
      {R"({"type":"integer","value":-9223372036854775809})",
       "data did not match any variant of untagged enum Written at line 1 column 46",
       {}},
      {R"({"type":"number","value":-0})", "read", Value::number(-0.0)},
      {R"({"type":"null","value":null,"x":1})", "read", Value::null()},
      {R"({"type":"text","value":"a")", "EOF while parsing an object at line 1 column 26", {}},
      {R"({"type":"text","value":"a",})", "trailing comma at line 1 column 28", {}},
      {R"({"type":"text" "value":"a"})", "expected `,` or `}` at line 1 column 16", {}},
      {R"({"type":"boolean","value":tru})", "expected ident at line 1 column 30", {}},
      {R"({"type":"boolean","value":null})", "invalid type: null, expected a boolean at line 1 column 30", {}},
      {R"({"type":"text","value":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 30", {}},
  };
  for (const auto& c : cases) {
    Value v = Value::text("unset");
    EXPECT_EQ(outcome(c.text, &v), c.outcome) << c.text;
    if (std::string_view(c.outcome) == "read") {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ValueJson, ReadsFromParsedValuesAndContent) {
  auto value_from_json = [](const char* text) {
    return json::from_parsed_value<Value>(*json::parsed_value_from_text(text));
  };
  EXPECT_EQ(*value_from_json((R"({"value":"9007199254740993","type":"integer"})")), Value::integer(9007199254740993));
  EXPECT_EQ(value_from_json((R"({"type":"integer","value":1.5})")).error().text(),
            "data did not match any variant of untagged enum Written");
  EXPECT_EQ(value_from_json((R"(["null"])")).error().text(), "invalid length 1, expected adjacently tagged enum Value");
  EXPECT_EQ(value_from_json((R"(["text","a",1])")).error().text(),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(value_from_json((R"({"type":5})")).error().text(), "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(value_from_json((R"(5)")).error().text(),
            "invalid type: integer `5`, expected adjacently tagged enum Value");
  auto content = [](const char* text) { return *json::content_from_text(text); };
  EXPECT_EQ(*content_read_value(content(R"([1,"a"])")), Value::text("a"));
  EXPECT_EQ(*content_read_value(content(R"({"type":2,"value":"7"})")), Value::integer(7));
  EXPECT_EQ(content_read_value(content(R"([9,"a"])")).error().text(),
            "invalid value: integer `9`, expected variant index 0 <= i < 9");
  EXPECT_EQ(*content_read_value(content(R"({"type":{"null":{}}})")), Value::null());
  EXPECT_EQ(content_read_value(content(R"({"type":"text","value":"a","value":"b"})")).error().text(),
            "duplicate field `value`");
}

TEST(SaidJson, WrittenAndRead) {
  EXPECT_EQ(json::to_text(Said{"file.nothingOpen", {}}), R"({"key":"file.nothingOpen","params":{}})");
  EXPECT_EQ(json::to_text(Said{"k", {{"b", "2"}, {"a", "1"}}}), R"({"key":"k","params":{"a":"1","b":"2"}})");
  EXPECT_EQ(json::to_text(std::optional<Said>{}), "null");
  struct Case {
    const char* text;
    const char* outcome;
  };
  const Case cases[] = {
      {R"({"key":"file.tooNew"})", "read"},
      {R"(["file.tooNew"])", "read"},
      {R"(["k",{"a":"1"}])", "read"},
      {R"({"params":{}})", "missing field `key` at line 1 column 13"},
      {R"({"key":"k","params":{"count":3}})", "invalid type: integer `3`, expected a string at line 1 column 30"},
      {R"({"key":"k","params":{},"extra":true})", "read"},
      {R"({"key":"k","key":"j"})", "duplicate field `key` at line 1 column 16"},
      {R"([])", "invalid length 0, expected struct Said with 2 elements at line 1 column 2"},
      {R"(["k",{},1])", "trailing characters at line 1 column 9"},
      {R"("k")", "invalid type: string \"k\", expected struct Said at line 1 column 3"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<Said>(c.text);
    EXPECT_EQ(r ? std::string("read") : r.error().text(), c.outcome) << c.text;
  }
  auto last = json::from_text<Said>(R"({"key":"k","params":{"a":"1","a":"2"}})");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->params.at("a"), "2");
  auto none = json::from_text<std::optional<Said>>("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace value_json_test
}  // namespace velk::core::value
