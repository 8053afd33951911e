// FieldType, Currency, FieldDefault, Rule with its choice lists, Highlight and Shown on every road.
#include "core/value/fields/field_type.hpp"

#include <gtest/gtest.h>

#include "core/protocol/protocol_roads_testing.hpp"
#include "core/schema/fields/field_default.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/schema/rules/rule.hpp"
#include "core/schema/fields/shown.hpp"

namespace velk::core::schema {
namespace field_type_test {

using testing::content_refusal;
using testing::expect_refusals;
using testing::expect_round_trip;
using testing::page_refusal;
using testing::wire_refusal;
using testing::without_position;

Currency euro() { return Currency{"€", true, 0, true}; }

TEST(FieldType, EveryKindRoundTrips) {
  struct Case {
    FieldType type;
    std::string text;
  };
  const Case cases[] = {
      {field_type::Text{40}, R"({"kind":"text","max_len":40})"},
      {field_type::Text{}, R"({"kind":"text","max_len":null})"},
      {field_type::Text{0}, R"({"kind":"text","max_len":0})"},
      {field_type::Text{4294967295u}, R"({"kind":"text","max_len":4294967295})"},
      {field_type::Memo{}, R"({"kind":"memo"})"},
      {field_type::Integer{}, R"({"kind":"integer"})"},
      {field_type::Number{}, R"({"kind":"number"})"},
      {field_type::Decimal{2, {}}, R"({"kind":"decimal","scale":2,"currency":null})"},
      {field_type::Decimal{255, euro()},
       R"({"kind":"decimal","scale":255,"currency":{"symbol":"€","after":true,"places":0,"brackets":true}})"},
      {field_type::Boolean{}, R"({"kind":"boolean"})"},
      {field_type::Date{}, R"({"kind":"date"})"},
      {field_type::Time{}, R"({"kind":"time"})"},
      {field_type::Timestamp{}, R"({"kind":"timestamp"})"},
  };
  for (const Case& c : cases) expect_round_trip(c.type, c.text);
  // The value form sorts the keys: the tag no longer comes first.
  expect_round_trip(
      FieldType{field_type::Decimal{2, Currency{"$"}}},
      R"({"kind":"decimal","scale":2,"currency":{"symbol":"$","after":false,"places":2,"brackets":false}})",
      R"({"currency":{"after":false,"brackets":false,"places":2,"symbol":"$"},"kind":"decimal","scale":2})");
}

TEST(FieldType, ReadsLenientlyWhereTheRecordAllows) {
  struct Case {
    std::string text;
    FieldType type;
  };
  const Case cases[] = {
      {R"({"kind":"text"})", field_type::Text{}},
      {R"({"kind":"decimal","scale":4,"currency":null})", field_type::Decimal{4, {}}},
      {R"({"scale":2,"kind":"decimal"})", field_type::Decimal{2, {}}},
      {R"({"kind":"memo","max_len":5})", field_type::Memo{}},
      {R"({"kind":"text","scale":2})", field_type::Text{}},
      {R"({"kind":"integer","show":{"separator":false}})", field_type::Integer{}},
      {R"(["text",12])", field_type::Text{12}},
      {R"(["text",null])", field_type::Text{}},
      {R"(["decimal",2])", field_type::Decimal{2, {}}},
      {R"(["decimal",2,null])", field_type::Decimal{2, {}}},
      {R"(["memo"])", field_type::Memo{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::from_text<FieldType>(c.text), c.type) << c.text;
    EXPECT_EQ(page_refusal<FieldType>(c.text), "(read)") << c.text;
  }
}

TEST(FieldType, Refusals) {
  const std::string nine = "`text`, `memo`, `integer`, `number`, `decimal`, `boolean`, `date`, `time`, `timestamp`";
  expect_refusals<FieldType>({
      {R"({"kind":"decimal"})", "missing field `scale`"},
      {R"({"kind":"decimal","scale":null})", "invalid type: null, expected u8"},
      {R"({"kind":"decimal","scale":256})", "invalid value: integer `256`, expected u8"},
      {R"({"kind":"text","max_len":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"text","max_len":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"text","max_len":12.5})", "invalid type: floating point `12.5`, expected u32"},
      {R"({"kind":"Text"})", "unknown variant `Text`, expected one of " + nine},
      {R"({"kind":" text"})", "unknown variant ` text`, expected one of " + nine},
      {R"({})", "missing field `kind`"},
      {R"([])", "missing field `kind`"},
      {R"(null)", "invalid type: null, expected internally tagged enum FieldType"},
      {R"("text")", "invalid type: string \"text\", expected internally tagged enum FieldType"},
      {R"(["text"])", "invalid length 0, expected struct variant FieldType::Text with 1 element"},
      {R"(["decimal"])", "invalid length 0, expected struct variant FieldType::Decimal with 2 elements"},
      {R"(["memo",1])", "invalid length 1, expected 0 elements in sequence"},
  });
  // A duplicate tag reaches only the text road; the tree keeps one value per key.
  EXPECT_EQ(without_position(wire_refusal<FieldType>(R"({"kind":"text","kind":"memo"})")), "duplicate field `kind`");
  // A kind's index is taken from buffered content only.
  EXPECT_EQ(json::from_content<FieldType>(*json::content_from_text(R"({"kind":4,"scale":2})")),
            (FieldType{field_type::Decimal{2, {}}}));
  EXPECT_EQ(without_position(wire_refusal<FieldType>(R"({"kind":4,"scale":2})")),
            "invalid type: integer `4`, expected variant identifier");
  EXPECT_EQ(content_refusal<FieldType>(R"({"kind":9})"),
            "invalid value: integer `9`, expected variant index 0 <= i < 9");
  // The wire road says where it stopped.
  EXPECT_EQ(wire_refusal<FieldType>(R"({"kind":"decimal"})"), "missing field `scale` at line 1 column 18");
}

TEST(Currency, ReadsWithDefaultsAndRefusesBadMembers) {
  EXPECT_EQ(json::from_text<Currency>(R"({"symbol":"€"})"), (Currency{"€", false, 2, false}));
  EXPECT_EQ(json::from_text<Currency>(R"(["$"])"), (Currency{"$", false, 2, false}));
  EXPECT_EQ(json::from_text<Currency>(R"(["$",true])"), (Currency{"$", true, 2, false}));
  EXPECT_EQ(json::from_text<Currency>(R"({"symbol":"kr","after":true,"places":0,"brackets":true,"color":"red"})"),
            (Currency{"kr", true, 0, true}));
  EXPECT_EQ(json::to_text(Currency{"€"}), R"({"symbol":"€","after":false,"places":2,"brackets":false})");
  EXPECT_EQ(json::byte_count(Currency{"$"}), 56u);
  expect_refusals<Currency>({
      {R"({"after":true})", "missing field `symbol`"},
      {R"({"symbol":"$","places":null})", "invalid type: null, expected u8"},
      {R"({"symbol":"$","places":2.0})", "invalid type: floating point `2.0`, expected u8"},
      {R"({"symbol":"$","places":-1})", "invalid value: integer `-1`, expected u8"},
      {R"([])", "invalid length 0, expected struct Currency with 4 elements"},
      {R"(null)", "invalid type: null, expected struct Currency"},
  });
  EXPECT_EQ(without_position(wire_refusal<Currency>(R"({"symbol":"$","symbol":"$"})")), "duplicate field `symbol`");
  EXPECT_EQ(without_position(wire_refusal<Currency>(R"(["$",false,2,false,0])")), "trailing characters");
  EXPECT_EQ(page_refusal<Currency>(R"(["$",false,2,false,0])"), "invalid length 5, expected fewer elements in array");
}

TEST(FieldDefault, EveryVariantRoundTrips) {
  expect_round_trip(FieldDefault{field_default::Today{}}, R"({"default":"today"})");
  expect_round_trip(FieldDefault{field_default::Now{}}, R"({"default":"now"})");
  expect_round_trip(FieldDefault{field_default::Value{Value::text("a\"b")}},
                    R"({"default":"value","value":{"type":"text","value":"a\"b"}})",
                    R"({"default":"value","value":{"type":"text","value":"a\"b"}})");
  expect_round_trip(FieldDefault{field_default::Expression{"random()"}},
                    R"j({"default":"expression","sql":"random()"})j", R"j({"default":"expression","sql":"random()"})j");
  EXPECT_EQ(json::from_text<FieldDefault>(R"j({"sql":"random()","default":"expression"})j"),
            FieldDefault{field_default::Expression{"random()"}});
  EXPECT_EQ(json::from_text<FieldDefault>(R"({"default":"now","sql":"x"})"), FieldDefault{field_default::Now{}});
  EXPECT_EQ(json::from_text<FieldDefault>(R"(["today"])"), FieldDefault{field_default::Today{}});
  EXPECT_EQ(json::from_content<FieldDefault>(*json::content_from_text(R"({"default":2})")),
            FieldDefault{field_default::Now{}});
}

TEST(FieldDefault, Refusals) {
  const std::string four = "`value`, `today`, `now`, `expression`";
  expect_refusals<FieldDefault>({
      {R"({"default":"value"})", "missing field `value`"},
      {R"({"default":"expression","sql":null})", "invalid type: null, expected a string"},
      {R"({"default":"Today"})", "unknown variant `Today`, expected one of " + four},
      {R"({"default":"counter"})", "unknown variant `counter`, expected one of " + four},
      {R"({})", "missing field `default`"},
      {R"([])", "missing field `default`"},
      {R"(["now",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["expression","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["value"])", "invalid length 0, expected struct variant FieldDefault::Value with 1 element"},
      {R"(true)", "invalid type: boolean `true`, expected internally tagged enum FieldDefault"},
  });
  EXPECT_EQ(without_position(wire_refusal<FieldDefault>(R"({"default":2})")),
            "invalid type: integer `2`, expected variant identifier");
}

TEST(Rule, EveryKindRoundTrips) {
  const Value five = Value::integer(5);
  expect_round_trip(Rule{rule::Between{five, std::nullopt}},
                    R"({"rule":"between","from":{"type":"integer","value":5},"to":null})");
  expect_round_trip(Rule{rule::Between{}}, R"({"rule":"between","from":null,"to":null})");
  expect_round_trip(Rule{rule::MustBeTrue{"Left >= Joined"}}, R"({"rule":"must_be_true","formula":"Left >= Joined"})");
  expect_round_trip(Rule{rule::OneOf{{Value::text("a")}, false, {}}},
                    R"({"rule":"one_of","values":[{"type":"text","value":"a"}],"several":false,"from":null})");
  ListFrom from{"t2", "name", ListWhen{"kind", Value::text("x")}, "rank", true};
  expect_round_trip(
      Rule{rule::OneOf{{}, true, from}},
      R"({"rule":"one_of","values":[],"several":true,"from":{"table":"t2","field":"name","when":{"field":"kind","value":{"type":"text","value":"x"}},"order_by":"rank","only":true}})",
      R"({"from":{"field":"name","only":true,"order_by":"rank","table":"t2","when":{"field":"kind","value":{"type":"text","value":"x"}}},"rule":"one_of","several":true,"values":[]})");
  expect_round_trip(
      Rule{rule::OneOf{{Value::integer(1)}, false, ListFrom{"t", "f", {}, {}, false}}},
      R"({"rule":"one_of","values":[{"type":"integer","value":1}],"several":false,"from":{"table":"t","field":"f","when":null,"order_by":null,"only":false}})");
}

TEST(Rule, ReadsWhatTheWritersLeaveOut) {
  struct Case {
    std::string text;
    Rule rule;
  };
  const Case cases[] = {
      {R"({"rule":"between"})", rule::Between{}},
      {R"({"to":{"type":"integer","value":3},"rule":"between"})", rule::Between{{}, Value::integer(3)}},
      {R"({"rule":"between","formula":"x"})", rule::Between{}},
      {R"({"rule":"must_be_true","formula":"x","from":{"type":"null"}})", rule::MustBeTrue{"x"}},
      {R"({"rule":"must_be_true","formula":""})", rule::MustBeTrue{""}},
      {R"({"rule":"one_of","values":[],"several":false,"from":null})", rule::OneOf{}},
      {R"(["between"])", rule::Between{}},
      {R"(["between",null,{"type":"integer","value":3}])", rule::Between{{}, Value::integer(3)}},
      {R"(["one_of",[]])", rule::OneOf{}},
  };
  for (const Case& c : cases) EXPECT_EQ(json::from_text<Rule>(c.text), c.rule) << c.text;
  EXPECT_EQ(json::from_content<Rule>(*json::content_from_text(R"({"rule":2,"formula":"x"})")),
            Rule{rule::MustBeTrue{"x"}});
}

TEST(Rule, Refusals) {
  const std::string three = "`between`, `one_of`, `must_be_true`";
  expect_refusals<Rule>({
      {R"({"rule":"must_be_true"})", "missing field `formula`"},
      {R"({"rule":"must_be_true","formula":null})", "invalid type: null, expected a string"},
      {R"({"rule":"Between"})", "unknown variant `Between`, expected one of " + three},
      {R"({"rule":"one of"})", "unknown variant `one of`, expected one of " + three},
      {R"({})", "missing field `rule`"},
      {R"(null)", "invalid type: null, expected internally tagged enum Rule"},
      {R"(5)", "invalid type: integer `5`, expected internally tagged enum Rule"},
      {R"(["must_be_true"])", "invalid length 0, expected struct variant Rule::MustBeTrue with 1 element"},
      {R"(["must_be_true","x","y"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["between",null,null,null])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"rule":"one_of"})", "missing field `values`"},
      {R"({"rule":"one_of","values":[],"several":null})", "invalid type: null, expected a boolean"},
      {R"({"rule":"one_of","values":[],"from":{"field":"f"}})", "missing field `table`"},
      {R"({"rule":"one_of","values":[],"from":{"table":"t"}})", "missing field `field`"},
      {R"({"rule":"one_of","values":[],"from":{"table":"t","field":"f","only":null}})",
       "invalid type: null, expected a boolean"},
      {R"({"rule":"one_of","values":[],"from":{"table":"t","field":"f","when":{"field":"k"}}})",
       "missing field `value`"},
      {R"({"rule":"one_of","values":[],"from":{"table":"t","field":"f","when":{"field":"k","value":null}}})",
       "invalid type: null, expected adjacently tagged enum Value"},
  });
  EXPECT_EQ(without_position(wire_refusal<Rule>(R"({"rule":"between","from":null,"from":null})")),
            "duplicate field `from`");
  EXPECT_EQ(content_refusal<Rule>(R"({"rule":3})"), "invalid value: integer `3`, expected variant index 0 <= i < 3");
}

TEST(Highlight, RoundTripsAndRefuses) {
  expect_round_trip(Highlight{"Balance > 500", "s"}, R"({"when":"Balance > 500","style":"s"})");
  EXPECT_EQ(json::from_text<Highlight>(R"({"style":"s","when":"Balance > 500"})"), (Highlight{"Balance > 500", "s"}));
  EXPECT_EQ(json::from_text<Highlight>(R"(["Balance > 500","s"])"), (Highlight{"Balance > 500", "s"}));
  EXPECT_EQ(json::from_text<Highlight>(R"({"when":"","style":"","colour":[1]})"), (Highlight{"", ""}));
  expect_refusals<Highlight>({
      {R"(["Balance > 500"])", "invalid length 1, expected struct Highlight with 2 elements"},
      {R"([])", "invalid length 0, expected struct Highlight with 2 elements"},
      {R"({"when":"x"})", "missing field `style`"},
      {R"({})", "missing field `when`"},
      {R"({"when":null,"style":"s"})", "invalid type: null, expected a string"},
      {R"({"when":1,"style":"s"})", "invalid type: integer `1`, expected a string"},
      {R"(null)", "invalid type: null, expected struct Highlight"},
  });
  EXPECT_EQ(without_position(wire_refusal<Highlight>(R"(["a","b","c"])")), "trailing characters");
  EXPECT_EQ(page_refusal<Highlight>(R"(["a","b","c"])"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(without_position(wire_refusal<Highlight>(R"({"when":"a","when":"a","style":"s"})")),
            "duplicate field `when`");
}

TEST(Shown, WritesOnlyWhatDiffersFromThePlainDisplay) {
  expect_round_trip(Shown{}, "{}");
  expect_round_trip(Shown{false, DateShown::day}, R"({"separator":false})");
  expect_round_trip(Shown{true, DateShown::year}, R"({"date":"year"})");
  expect_round_trip(Shown{false, DateShown::month_year}, R"({"separator":false,"date":"month_year"})",
                    R"({"date":"month_year","separator":false})");
  struct Case {
    std::string text;
    Shown shown;
  };
  const Case cases[] = {
      {"[]", Shown{}},
      {R"({"date":"day","separator":true})", Shown{}},
      {R"({"date":"week"})", Shown{}},
      {R"({"date":"DAY"})", Shown{}},
      {"[false]", Shown{false, DateShown::day}},
      {R"({"separator":false,"colour":"red"})", Shown{false, DateShown::day}},
      {R"({"date":{"year":null}})", Shown{true, DateShown::year}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::from_text<Shown>(c.text), c.shown) << c.text;
    EXPECT_EQ(page_refusal<Shown>(c.text), "(read)") << c.text;
  }
}

TEST(Shown, Refusals) {
  EXPECT_EQ(without_position(wire_refusal<Shown>(R"({"separator":null})")), "invalid type: null, expected a boolean");
  EXPECT_EQ(page_refusal<Shown>(R"({"separator":null})"), "invalid type: null, expected a boolean");
  EXPECT_EQ(without_position(wire_refusal<Shown>("null")), "invalid type: null, expected struct Shown");
  EXPECT_EQ(page_refusal<Shown>("null"), "invalid type: null, expected struct Shown");
  // A date neither string nor map: the tree's words, and the text reader's own.
  EXPECT_EQ(page_refusal<Shown>(R"({"date":5})"), "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(without_position(wire_refusal<Shown>(R"({"date":5})")), "expected value");
  EXPECT_EQ(page_refusal<Shown>(R"({"date":{}})"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(without_position(wire_refusal<Shown>(R"({"date":{}})")), "expected value");
  EXPECT_EQ(without_position(wire_refusal<Shown>(R"({"date":"year","date":"day"})")), "duplicate field `date`");
}

}  // namespace field_type_test
}  // namespace velk::core::schema
