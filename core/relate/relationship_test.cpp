// Relationships, their sides and listing, and the relationship command arguments on every road.
#include "core/relate/relate_args.hpp"
#include "core/relate/related.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::relate {
namespace relationship_test {

using namespace json::road_checks;

const Relationship kOrders{"Orders", Side{"people", {"_id"}}, Side{"orders", {"person"}}};
constexpr std::string_view kOrdersText =
    R"({"name":"Orders","from":{"table":"people","fields":["_id"]},"to":{"table":"orders","fields":["person"]}})";

TEST(RelationshipJson, RoundTripsAndReads) {
  expect_round_trip(kOrders, kOrdersText);
  expect_round_trip(Relationship{"", Side{"a", {}}, Side{"b", {"x", "y"}}},
                    R"({"name":"","from":{"table":"a","fields":[]},"to":{"table":"b","fields":["x","y"]}})");
  expect_reads_as<Relationship>(
      R"({"to":{"fields":["person"],"table":"orders"},"from":{"fields":["_id"],"table":"people"},"name":"Orders"})",
      kOrdersText);
  expect_reads_as<Relationship>(R"(["Orders",["people",["_id"]],{"table":"orders","fields":["person"],"x":1}])",
                                kOrdersText);
  // A listing read where a relationship is wanted gives its relationship.
  expect_reads_as<Relationship>(
      R"({"name":"Orders","from":["people",["_id"]],"to":["orders",["person"]],"from_table_name":"People","to_many":"several"})",
      kOrdersText);
}

TEST(RelationshipJson, Refusals) {
  struct Case {
    std::string_view input, message;
  };
  const Case cases[] = {
      {R"({"to":{"table":"b","fields":[]}})", "missing field `name`"},
      {R"({"name":"n","to":{"table":"b","fields":[]}})", "missing field `from`"},
      {R"({"name":"n","from":{"table":"b","fields":[]}})", "missing field `to`"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"Name":"n","from":["a",[]],"to":["b",[]]})", "missing field `name`"},
      {R"({"name":"n","from":{"fields":[]},"to":["b",[]]})", "missing field `table`"},
      {R"({"name":"n","from":{"table":"a"},"to":["b",[]]})", "missing field `fields`"},
      {R"({"name":"n","from":{"table":"a","fields":[null]},"to":["b",[]]})", "invalid type: null, expected a string"},
      {R"({"name":"n","from":{"table":"a","fields":null},"to":["b",[]]})", "invalid type: null, expected a sequence"},
      {R"({"name":"n","from":"a","to":["b",[]]})", "invalid type: string \"a\", expected struct Side"},
      {R"(["n",["a",[]]])", "invalid length 2, expected struct Relationship with 3 elements"},
      {"[]", "invalid length 0, expected struct Relationship with 3 elements"},
      {R"(["n",["a"],["b",[]]])", "invalid length 1, expected struct Side with 2 elements"},
      {R"(["n",[],["b",[]]])", "invalid length 0, expected struct Side with 2 elements"},
      {"5", "invalid type: integer `5`, expected struct Relationship"},
      {R"({"name":"n","from":["a",[]],"from":["a",[]],"to":["b",[]]})", "duplicate field `from`"},
  };
  for (const Case& c : cases) expect_refused<Relationship>(c.input, c.message);
  const std::string four = R"(["n",["a",[]],["b",[]],1])";
  EXPECT_EQ(refusal(via_text<Relationship>(four)), "trailing characters");
  EXPECT_EQ(refusal(via_content<Relationship>(four)), "invalid length 4, expected 3 elements in sequence");
  EXPECT_EQ(refusal(via_parsed<Relationship>(four)), "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(refusal(via_content<Relationship>(R"(["n",["a",[],1],["b",[]]])")),
            "invalid length 3, expected 2 elements in sequence");
}

TEST(RelatedJson, RoundTripsAndReads) {
  Related listed{kOrders, "People", "Orders", {"Record number"}, {"Person"}, Several::several, Several::one};
  const std::string text =
      std::string(kOrdersText).substr(0, kOrdersText.size() - 1) +
      R"(,"from_table_name":"People","to_table_name":"Orders","from_field_names":["Record number"],)"
      R"("to_field_names":["Person"],"to_many":"several","from_many":"one"})";
  expect_round_trip(listed, text);
  expect_round_trip(std::vector<Related>{}, "[]");
  expect_reads_as<Related>(
      R"({"to_many":"several","from_field_names":["Record number"],"note":{"x":[]},"name":"Orders","from_many":{"one":null},)"
      R"("to":["orders",["person"]],"to_table_name":"Orders","from":{"table":"people","fields":["_id"]},)"
      R"("from_table_name":"People","to_field_names":["Person"]})",
      text);
}

TEST(RelatedJson, Refusals) {
  constexpr std::string_view listing =
      R"("from_table_name":"A","to_table_name":"B","from_field_names":[],"to_field_names":[],"to_many":"one","from_many":"one")";
  auto with = [&](std::string_view more) { return "{" + std::string(listing) + std::string(more) + "}"; };
  expect_refused<Related>(R"({"to_many":"one"})", "missing field `from_table_name`");
  expect_refused<Related>(
      R"({"from":["a",[]],"to":["b",[]],"to_table_name":"B","from_field_names":[],"to_field_names":[],"to_many":"one","from_many":"one"})",
      "missing field `from_table_name`");
  expect_refused<Related>(
      R"({"name":"n","from_table_name":"A","to_table_name":"B","from_field_names":[],"to_field_names":[]})",
      "missing field `to_many`");
  expect_refused<Related>(with(""), "missing field `name`");
  expect_refused<Related>(with(R"(,"name":"n","from":["a",[]])"), "missing field `to`");
  expect_refused<Related>(with(R"(,"name":"n","name":"m","from":["a",[]],"to":["b",[]])"), "duplicate field `name`");
  expect_refused<Related>(with(R"(,"to_many":"one")"), "duplicate field `to_many`");
  expect_refused<Related>(R"({"to_many":"Several"})", "unknown variant `Several`, expected `one` or `several`");
  expect_refused<Related>(R"({"to_many":"many"})", "unknown variant `many`, expected `one` or `several`");
  expect_refused<Related>(R"(["n",["a",[]],["b",[]],"A","B",[],[],"one","one"])",
                          "invalid type: sequence, expected struct Related");
  expect_refused<Related>(R"({"from_table_name":5})", "invalid type: integer `5`, expected a string");
  expect_refused<Related>(R"({"from_field_names":"x"})", "invalid type: string \"x\", expected a sequence");
  expect_refused<std::vector<Related>>("{}", "invalid type: map, expected a sequence");
}

TEST(SeveralJson, ReadsOnEveryRoad) {
  expect_round_trip(Several::one, R"("one")");
  expect_round_trip(Several::several, R"("several")");
  expect_reads_as<Several>(R"({"one":null})", R"("one")");
  EXPECT_EQ(refusal(via_content<Several>(R"({"one":1})")), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(refusal(via_content<Several>(R"({"one":null,"several":null})")),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(refusal(via_parsed<Several>(R"({"one":null,"several":null})")),
            "invalid value: map, expected map with a single key");
  for (std::string_view other : {"1", "true", "null", "[]"}) {
    EXPECT_EQ(refusal(via_content<Several>(other)).rfind("invalid type: ", 0), 0u) << other;
    EXPECT_TRUE(refusal(via_content<Several>(other)).ends_with("expected string or map")) << other;
    EXPECT_TRUE(refusal(via_parsed<Several>(other)).ends_with("expected string or map")) << other;
  }
  // Read straight from text, a value that is no name is not a value there at all.
  EXPECT_EQ(refusal(via_text<Several>("null")), "expected value");
}

TEST(RelateArgsJson, RoundTripsAndRefusals) {
  expect_args_round_trip(SaveRelationshipArgs{kOrders}, R"({"relationship":)" + std::string(kOrdersText) + "}",
                         "SaveRelationship");
  expect_args_round_trip(DeleteRelationshipArgs{"Orders", false}, R"({"name":"Orders","take_dependants":false})",
                         "DeleteRelationship");
  expect_args_round_trip(DeleteRelationshipArgs{"Orders", true}, R"({"name":"Orders","take_dependants":true})",
                         "DeleteRelationship");
  // 41 bytes of arguments and 41 of the request around them.
  EXPECT_EQ(json::byte_count(DeleteRelationshipArgs{"Orders", false}), 41u);
  EXPECT_EQ(json::byte_count(SaveRelationshipArgs{kOrders}), 17u + kOrdersText.size());
  json::Result<DeleteRelationshipArgs> name_only =
      json::args_from_text<DeleteRelationshipArgs>(R"({"name":"Orders","note":[1]})", "DeleteRelationship");
  ASSERT_TRUE(name_only.has_value());
  EXPECT_FALSE(name_only->take_dependants);

  expect_args_refused<DeleteRelationshipArgs>(R"({"name":"n","take_dependants":null})", "DeleteRelationship",
                                              "invalid type: null, expected a boolean");
  expect_args_refused<DeleteRelationshipArgs>(R"({"name":"n","take_dependants":"yes"})", "DeleteRelationship",
                                              "invalid type: string \"yes\", expected a boolean");
  expect_args_refused<DeleteRelationshipArgs>(R"({"take_dependants":true})", "DeleteRelationship",
                                              "missing field `name`");
  expect_args_refused<DeleteRelationshipArgs>(
      R"(["n",true])", "DeleteRelationship",
      "invalid type: sequence, expected struct variant Command::DeleteRelationship");
  expect_args_refused<SaveRelationshipArgs>(
      R"({"relationship":["n",["a",[]],["b",[]]],"relationship":["n",["a",[]],["b",[]]]})", "SaveRelationship",
      "duplicate field `relationship`");
  expect_args_refused<SaveRelationshipArgs>("{}", "SaveRelationship", "missing field `relationship`");
  expect_args_refused<SaveRelationshipArgs>("null", "SaveRelationship",
                                            "invalid type: null, expected struct variant Command::SaveRelationship");
}

}  // namespace relationship_test
}  // namespace velk::core::relate
