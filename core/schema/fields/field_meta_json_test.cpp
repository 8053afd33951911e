// The stored forms of a field's type, display format, rules and highlights.
#include "core/schema/fields/field_meta_json.hpp"

#include <gtest/gtest.h>

namespace velk::core::schema {
namespace field_meta_json_test {

TEST(StoredFieldType, CarriesOnlyTheDisplaySettingsThatSuitTheType) {
  const Shown both{false, DateShown::year};
  EXPECT_EQ(field_type_to_stored(field_type::Integer{}, both), R"({"kind":"integer","shown":{"separator":false}})");
  EXPECT_EQ(field_type_to_stored(field_type::Date{}, both), R"({"kind":"date","shown":{"date":"year"}})");
  EXPECT_EQ(field_type_to_stored(field_type::Text{}, both), R"({"kind":"text","max_len":null})");
  EXPECT_EQ(field_type_to_stored(field_type::Decimal{2, Currency{"$"}}, both),
            R"({"kind":"decimal","scale":2,"currency":{"symbol":"$","after":false,"places":2,"brackets":false}})");
  EXPECT_EQ(field_type_to_stored(field_type::Decimal{2, {}}, both),
            R"({"kind":"decimal","scale":2,"currency":null,"shown":{"separator":false}})");
  EXPECT_EQ(field_type_to_stored(field_type::Number{}, Shown{}), R"({"kind":"number"})");

  EXPECT_EQ(shown_from_stored(R"({"kind":"integer","shown":{"separator":false}})"), (Shown{false, DateShown::day}));
  EXPECT_EQ(shown_from_stored(R"({"kind":"integer"})"), Shown{});
  EXPECT_EQ(shown_from_stored("not json"), Shown{});
  EXPECT_EQ(shown_from_stored(R"({"kind":"date","shown":{"date":"year"}} x)"), Shown{});
  EXPECT_EQ(shown_from_stored(R"({"kind":"date","shown":{"separator":1}})"), Shown{});
  // A key written twice is refused by the stored text's reader, as in the type itself, so the
  // display is the plain one whichever came last.
  EXPECT_EQ(shown_from_stored(R"({"kind":"date","shown":{"date":"year"},"shown":{}})"), Shown{});
  EXPECT_EQ(shown_from_stored(R"({"kind":"date","shown":{},"shown":{"date":"year"}})"), Shown{});
  EXPECT_FALSE(field_type_from_stored(R"({"kind":"date","kind":"date"})"));

  EXPECT_EQ(field_type_from_stored(R"({"kind":"integer","shown":{"separator":false}})"),
            FieldType{field_type::Integer{}});
  EXPECT_FALSE(field_type_from_stored(R"({"kind":4,"scale":2})"));  // stored types name their kind
  EXPECT_FALSE(field_type_from_stored(R"({"kind":"memo"} {})"));
  EXPECT_TRUE(field_type_from_stored(" {\"kind\":\"memo\"}\n"));
}

TEST(StoredLists, EmptyIsNullAndUnreadableIsEmpty) {
  EXPECT_EQ(rules_to_json({}), std::nullopt);
  std::vector<Rule> rules{Rule{rule::MustBeTrue{"x"}}, Rule{rule::Between{}}};
  auto text = rules_to_json(rules);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"([{"rule":"must_be_true","formula":"x"},{"rule":"between","from":null,"to":null}])");
  EXPECT_EQ(rules_from_stored(*text), rules);
  EXPECT_TRUE(rules_from_stored(std::nullopt).empty());
  EXPECT_TRUE(rules_from_stored("[]").empty());
  EXPECT_TRUE(rules_from_stored(R"([{"rule":"must_be_true","formula":"x"},{"rule":"nope"}])").empty());
  EXPECT_TRUE(rules_from_stored(R"([{"rule":2,"formula":"x"}])").empty());
  EXPECT_TRUE(rules_from_stored(*text + "x").empty());

  EXPECT_EQ(highlights_to_json({}), std::nullopt);
  EXPECT_EQ(highlights_to_json({Highlight{"Balance > 500", "s"}}), R"([{"when":"Balance > 500","style":"s"}])");
  EXPECT_EQ(highlights_from_stored("  [{\"when\":\"a\",\"style\":\"b\"}] "), (std::vector<Highlight>{{"a", "b"}}));
  EXPECT_TRUE(highlights_from_stored("not json").empty());
  EXPECT_TRUE(highlights_from_stored(R"([{"when":"a"}])").empty());
}

}  // namespace field_meta_json_test
}  // namespace velk::core::schema
