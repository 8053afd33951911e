// Finds, requests, criteria and tests on every road, with the refusals of their readers.
#include "core/find/find_args.hpp"
#include "core/find/saved_find.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::find {
namespace find_test {

using namespace json::road_checks;
// Inside a test body `Test` names the test framework's base class.
using FindTest = velk::core::find::Test;

Criterion criterion(std::string field, FindTest t) {
  Criterion c;
  c.field = std::move(field);
  c.test = std::move(t);
  return c;
}

constexpr std::string_view kTests =
    "expected one of `is`, `is_not`, `less_than`, `at_most`, `more_than`, `at_least`, `between`, `contains`, "
    "`starts_with`, `ends_with`, `matches`, `empty`, `not_empty`";

TEST(TestJson, EveryKindRoundTrips) {
  struct Case {
    FindTest test;
    std::string_view text;
  };
  const Case cases[] = {
      {test::Is{Value::text("a")}, R"({"test":"is","value":{"type":"text","value":"a"}})"},
      {test::Is{Value::null()}, R"({"test":"is","value":{"type":"null"}})"},
      {test::IsNot{Value::integer(0)}, R"({"test":"is_not","value":{"type":"integer","value":0}})"},
      {test::LessThan{Value::number(1.5)}, R"({"test":"less_than","value":{"type":"number","value":1.5}})"},
      {test::AtMost{Value::date("2026-12-15")}, R"({"test":"at_most","value":{"type":"date","value":"2026-12-15"}})"},
      {test::MoreThan{Value::decimal("12.50")}, R"({"test":"more_than","value":{"type":"decimal","value":"12.50"}})"},
      {test::AtLeast{Value::boolean(true)}, R"({"test":"at_least","value":{"type":"boolean","value":true}})"},
      {test::Between{Value::integer(1), Value::integer(9)},
       R"({"test":"between","value":{"from":{"type":"integer","value":1},"to":{"type":"integer","value":9}}})"},
      {test::Contains{"50%"}, R"({"test":"contains","value":"50%"})"},
      {test::StartsWith{""}, R"({"test":"starts_with","value":""})"},
      {test::EndsWith{"z"}, R"({"test":"ends_with","value":"z"})"},
      {test::Matches{"a*c"}, R"({"test":"matches","value":"a*c"})"},
      {test::Empty{}, R"({"test":"empty"})"},
      {test::NotEmpty{}, R"({"test":"not_empty"})"},
  };
  for (const Case& c : cases) expect_round_trip(c.test, c.text);
}

TEST(CriterionJson, RoundTrips) {
  expect_round_trip(criterion("name", test::StartsWith{"A"}), R"({"field":"name","test":"starts_with","value":"A"})");
  expect_round_trip(criterion("f", test::Empty{}), R"({"field":"f","test":"empty"})");
  Criterion all = criterion("f", test::Is{Value::text("note")});
  all.via = "Orders";
  all.variable = "_var_limit";
  all.variable_test = test::IsNot{Value::integer(0)};
  expect_round_trip(
      all,
      R"({"field":"f","via":"Orders","variable":"_var_limit","variable_test":{"test":"is_not","value":{"type":"integer","value":0}},"test":"is","value":{"type":"text","value":"note"}})");
  Criterion between = criterion("_id", test::Between{Value::integer(9007199254740993), Value::null()});
  expect_round_trip(
      between,
      R"({"field":"_id","test":"between","value":{"from":{"type":"integer","value":"9007199254740993"},"to":{"type":"null"}}})");
}

TEST(CriterionJson, ReadsLenientForms) {
  struct Case {
    std::string_view input, written;
  };
  const Case cases[] = {
      {R"({"field":"f","via":null,"test":"empty"})", R"({"field":"f","test":"empty"})"},
      {R"({"field":"f","test":"empty","value":null})", R"({"field":"f","test":"empty"})"},
      {R"({"value":"x","test":"contains","field":"f"})", R"({"field":"f","test":"contains","value":"x"})"},
      {R"({"test":"is","note":[1,{}],"value":{"value":"a","type":"text"},"field":"f","variable":null,"variable_test":null})",
       R"({"field":"f","test":"is","value":{"type":"text","value":"a"}})"},
      {R"({"field":"f","test":{"is":null},"value":{"type":"null"}})",
       R"({"field":"f","test":"is","value":{"type":"null"}})"},
      {R"({"field":"f","test":"is","value":{"type":"integer","value":"-12"}})",
       R"({"field":"f","test":"is","value":{"type":"integer","value":-12}})"},
  };
  for (const Case& c : cases) expect_reads_as<Criterion>(c.input, c.written);
  // Held first, the test's name may be an empty-payload object.
  EXPECT_TRUE(via_content<Criterion>(R"({"field":"f","test":{"empty":{}}})").has_value());
}

TEST(CriterionJson, Refusals) {
  struct Case {
    std::string input;
    std::string_view message;
  };
  const std::string unknown = "unknown variant `Is`, " + std::string(kTests);
  const Case cases[] = {
      {R"({"test":"empty"})", "missing field `field`"},
      {R"({"field":"f"})", "missing field `test`"},
      {R"({"field":"f","value":1})", "missing field `test`"},
      {R"({"field":"f","test":"is"})", "missing field `value`"},
      {R"({"field":"f","test":"empty","value":0})", "invalid type: integer `0`, expected unit variant Test::Empty"},
      {R"({"field":"f","test":"not_empty","value":"x"})",
       "invalid type: string \"x\", expected unit variant Test::NotEmpty"},
      {R"({"field":"f","test":"Is","value":{"type":"text","value":"a"}})", unknown},
      {R"({"field":"f","test":"between","value":{"from":{"type":"integer","value":1}}})", "missing field `to`"},
      {R"({"field":"f","test":"between","value":{"to":{"type":"null"}}})", "missing field `from`"},
      {R"({"field":"f","test":"between","value":[{"type":"null"},{"type":"null"}]})",
       "invalid type: sequence, expected struct variant Test::Between"},
      {R"({"field":"f","test":"is","value":null})", "invalid type: null, expected adjacently tagged enum Value"},
      {R"({"field":"f","test":"is","value":5})", "invalid type: integer `5`, expected adjacently tagged enum Value"},
      {R"({"field":"f","test":"contains","value":5})", "invalid type: integer `5`, expected a string"},
      {R"({"field":"f","test":{"is":null,"x":null},"value":{"type":"null"}})",
       "invalid value: map, expected map with a single key"},
      {R"({"field":"f","test":true})", "invalid type: boolean `true`, expected string or map"},
      {R"({"field":5,"test":"empty"})", "invalid type: integer `5`, expected a string"},
      {R"({"field":"f","via":1,"test":"empty"})", "invalid type: integer `1`, expected a string"},
      {R"({"field":"f","variable":true,"test":"empty"})", "invalid type: boolean `true`, expected a string"},
      {R"({"field":"f","variable_test":{"test":"is"},"test":"empty"})", "missing field `value`"},
      {R"(["f",{"test":"empty"}])", "invalid type: sequence, expected struct Criterion"},
      {R"("f")", "invalid type: string \"f\", expected struct Criterion"},
      {R"({"field":"f","field":"g","test":"empty"})", "duplicate field `field`"},
      {R"({"field":"f","via":null,"via":"r","test":"empty"})", "duplicate field `via`"},
      {R"({"field":"f","test":"empty","test":"empty"})", "duplicate field `test`"},
      {R"({"field":"f","test":"contains","value":"a","value":"b"})", "duplicate field `value`"},
  };
  for (const Case& c : cases) expect_refused<Criterion>(c.input, c.message);
}

TEST(TestJson, ArrayFormAndPositions) {
  EXPECT_EQ(via_text<FindTest>(R"(["contains","x"])"), FindTest{test::Contains{"x"}});
  EXPECT_EQ(via_content<FindTest>(R"(["empty",null])"), FindTest{test::Empty{}});
  EXPECT_EQ(refusal(via_content<FindTest>(R"(["empty"])")), "invalid length 1, expected adjacently tagged enum Test");
  EXPECT_EQ(refusal(via_content<FindTest>("[]")), "invalid length 0, expected adjacently tagged enum Test");
  EXPECT_EQ(via_content<FindTest>(R"([12,null])"), FindTest{test::NotEmpty{}});
  EXPECT_EQ(refusal(via_content<FindTest>(R"([13,null])")),
            "invalid value: integer `13`, expected variant index 0 <= i < 13");
  EXPECT_EQ(refusal(via_content<FindTest>("5")), "invalid type: integer `5`, expected adjacently tagged enum Test");
}

TEST(FindJson, RoundTripsAndReads) {
  Find f{{FindRequest{{criterion("name", test::StartsWith{"A"})}, false}}};
  expect_round_trip(f,
                    R"({"requests":[{"criteria":[{"field":"name","test":"starts_with","value":"A"}],"omit":false}]})");
  expect_round_trip(Find{}, R"({"requests":[]})");
  expect_round_trip(Find{{FindRequest{{}, true}, FindRequest{}}},
                    R"({"requests":[{"criteria":[],"omit":true},{"criteria":[],"omit":false}]})");
  expect_reads_as<Find>("{}", R"({"requests":[]})");
  expect_reads_as<Find>("[]", R"({"requests":[]})");
  expect_reads_as<Find>(R"([[]])", R"({"requests":[]})");
  expect_reads_as<Find>(R"({"requests":[{}]})", R"({"requests":[{"criteria":[],"omit":false}]})");
  expect_reads_as<Find>(R"({"requests":[[[],true]]})", R"({"requests":[{"criteria":[],"omit":true}]})");
  expect_reads_as<Find>(R"({"requests":[[[{"field":"f","test":"empty"}]]],"Requests":1})",
                        R"({"requests":[{"criteria":[{"field":"f","test":"empty"}],"omit":false}]})");
}

TEST(FindJson, Refusals) {
  expect_refused<Find>(R"({"requests":null})", "invalid type: null, expected a sequence");
  expect_refused<Find>(R"({"requests":[{"omit":null}]})", "invalid type: null, expected a boolean");
  expect_refused<Find>(R"({"requests":[{"criteria":null}]})", "invalid type: null, expected a sequence");
  expect_refused<Find>(R"({"requests":[5]})", "invalid type: integer `5`, expected struct Request");
  expect_refused<Find>("true", "invalid type: boolean `true`, expected struct Find");
  expect_refused<Find>(R"({"requests":[],"requests":[]})", "duplicate field `requests`");
  expect_refused<Find>(R"({"requests":[{"omit":true,"omit":true}]})", "duplicate field `omit`");
  expect_refused<Find>(R"({"requests":[{"criteria":[{"field":"f","test":"empty"},{"field":"g"}]}]})",
                       "missing field `test`");
  EXPECT_EQ(refusal(via_text<Find>(R"([[],1])")), "trailing characters");
  EXPECT_EQ(refusal(via_content<Find>(R"([[],1])")), "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(refusal(via_content<Find>(R"({"requests":[[[],false,1]]})")),
            "invalid length 3, expected 2 elements in sequence");
}

TEST(FindJson, StoredDefinitionMayBeFollowedByWhiteSpaceOnly) {
  EXPECT_TRUE(via_text<Find>("{\"requests\":[]} \n").has_value());
  EXPECT_EQ(refusal(via_text<Find>(R"({"requests":[]};)")), "trailing characters");
}

TEST(SavedFindJson, RoundTripsAndRefusals) {
  expect_round_trip(SavedFind{"Late", Find{}, "2026-08-24 17:02:11"},
                    R"({"name":"Late","find":{"requests":[]},"created_at":"2026-08-24 17:02:11"})");
  expect_reads_as<SavedFind>(R"({"table":"t","created_at":"c","find":{},"name":"n"})",
                             R"({"name":"n","find":{"requests":[]},"created_at":"c"})");
  expect_reads_as<SavedFind>(R"(["n",{},"c"])", R"({"name":"n","find":{"requests":[]},"created_at":"c"})");
  expect_refused<SavedFind>(R"({"name":"n","find":{},"Created_at":"c"})", "missing field `created_at`");
  expect_refused<SavedFind>(R"({"name":"n","name":"n","find":{},"created_at":"c"})", "duplicate field `name`");
  expect_refused<SavedFind>(R"(["n",{}])", "invalid length 2, expected struct SavedFind with 3 elements");
  expect_refused<std::vector<SavedFind>>(R"({})", "invalid type: map, expected a sequence");

  expect_round_trip(FindUsage{}, R"({"reports":[],"forms":[],"macros":[]})");
  expect_round_trip(FindUsage{{"R"}, {"F"}, {"M"}}, R"({"reports":["R"],"forms":["F"],"macros":["M"]})");
  expect_reads_as<FindUsage>(R"({"forms":[],"reports":[]})", R"({"reports":[],"forms":[],"macros":[]})");
  expect_reads_as<FindUsage>(R"([[],[]])", R"({"reports":[],"forms":[],"macros":[]})");
  expect_refused<FindUsage>(R"({"forms":[],"macros":[]})", "missing field `reports`");
  expect_refused<FindUsage>(R"({"reports":[]})", "missing field `forms`");
  expect_refused<FindUsage>(R"([[]])", "invalid length 1, expected struct FindUsage with 3 elements");
  expect_refused<FindUsage>(R"({"reports":{},"forms":[]})", "invalid type: map, expected a sequence");

  expect_round_trip(TestUse{std::nullopt, "Check"}, R"({"form":null,"name":"Check"})");
  expect_round_trip(TestUse{"Card", "Go"}, R"({"form":"Card","name":"Go"})");
  expect_reads_as<TestUse>(R"({"name":"Check"})", R"({"form":null,"name":"Check"})");
  expect_reads_as<TestUse>(R"([null,"Check"])", R"({"form":null,"name":"Check"})");
  expect_refused<TestUse>("[]", "invalid length 1, expected struct TestUse with 2 elements");
  expect_refused<TestUse>(R"({"form":"F"})", "missing field `name`");
}

TEST(FindArgsJson, RoundTripsAndRefusals) {
  expect_args_round_trip(ListFindsArgs{"t"}, R"({"table":"t"})", "ListFinds");
  expect_args_round_trip(SaveFindArgs{"t", " Late ", Find{}, std::nullopt},
                         R"({"table":"t","name":" Late ","find":{"requests":[]},"rename_from":null})", "SaveFind");
  expect_args_round_trip(SaveFindArgs{"t", "n", Find{}, "old"},
                         R"({"table":"t","name":"n","find":{"requests":[]},"rename_from":"old"})", "SaveFind");
  expect_args_round_trip(DeleteFindArgs{"t", "n"}, R"({"table":"t","name":"n"})", "DeleteFind");
  expect_args_round_trip(FindUsageArgs{"t", "n"}, R"({"table":"t","name":"n"})", "FindUsage");

  json::Result<SaveFindArgs> absent =
      json::args_from_text<SaveFindArgs>(R"({"table":"t","name":"n","find":{}})", "SaveFind");
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(json::to_text(*absent), R"({"table":"t","name":"n","find":{"requests":[]},"rename_from":null})");
  json::Result<ListFindsArgs> extra =
      json::args_from_text<ListFindsArgs>(R"({"table":"t","x":[{"y":null}]})", "ListFinds");
  ASSERT_TRUE(extra.has_value());

  expect_args_refused<SaveFindArgs>(R"({"table":"t","name":"n"})", "SaveFind", "missing field `find`");
  expect_args_refused<SaveFindArgs>(R"({"table":"t","name":"n","find":null})", "SaveFind",
                                    "invalid type: null, expected struct Find");
  expect_args_refused<SaveFindArgs>(R"({"table":"t","name":"a","name":"b","find":{}})", "SaveFind",
                                    "duplicate field `name`");
  expect_args_refused<SaveFindArgs>(R"({"table":"t","Name":"n","find":{}})", "SaveFind", "missing field `name`");
  expect_args_refused<SaveFindArgs>("{}", "SaveFind", "missing field `table`");
  expect_args_refused<SaveFindArgs>(R"({"table":"t","name":"n","find":{},"rename_from":1})", "SaveFind",
                                    "invalid type: integer `1`, expected a string");
  for (std::string_view variant : {"ListFinds", "SaveFind", "DeleteFind", "FindUsage"}) {
    const std::string expected = "invalid type: sequence, expected struct variant Command::" + std::string(variant);
    EXPECT_EQ(refusal(json::args_from_text<SaveFindArgs>(R"(["t","n",{},null])", variant)), expected);
  }
  expect_args_refused<DeleteFindArgs>(R"({"table":"t"})", "DeleteFind", "missing field `name`");
  expect_args_refused<FindUsageArgs>(R"({"name":"n"})", "FindUsage", "missing field `table`");
  expect_args_refused<ListFindsArgs>(R"({"table":5})", "ListFinds", "invalid type: integer `5`, expected a string");
}

}  // namespace find_test
}  // namespace velk::core::find
