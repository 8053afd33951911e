// Queries, saved queries, query runs, query usage and the query command arguments on every road.
#include "core/query/query.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"
#include "core/query/query_args.hpp"
#include "core/query/query_run.hpp"

namespace velk::core::query {
namespace query_test {

using namespace json::road_checks;

constexpr std::string_view kBare = R"({"table":"orders","group_by":[],"summaries":[],"find":null,"sort":[]})";

TEST(QueryJson, RoundTripsAndReads) {
  expect_round_trip(Query{"orders"}, kBare);
  Query full{"orders",
             {"city", "year"},
             {Total{"amount", Summary::sum, "Total", std::nullopt}},
             Find{},
             {SortBy{"city", true}}};
  expect_round_trip(
      full,
      R"({"table":"orders","group_by":["city","year"],"summaries":[{"field":"amount","summary":"sum","label":"Total","shade":null}],)"
      R"("find":{"requests":[]},"sort":[{"field":"city","descending":true}]})");
  expect_reads_as<Query>(R"({"table":"orders"})", kBare);
  expect_reads_as<Query>(R"({"table":"orders","find":null})", kBare);
  expect_reads_as<Query>(R"({"sort":[],"find":null,"summaries":[],"group_by":[],"table":"orders","x":{"y":[1]}})",
                         kBare);
  expect_reads_as<Query>(R"(["orders"])", kBare);
  expect_reads_as<Query>(R"(["orders",["city"]])",
                         R"({"table":"orders","group_by":["city"],"summaries":[],"find":null,"sort":[]})");
}

TEST(QueryJson, Refusals) {
  struct Case {
    std::string_view input, message;
  };
  const Case cases[] = {
      {"{}", "missing field `table`"},
      {R"({"Table":"t"})", "missing field `table`"},
      {R"({"table":"t","group_by":[],"group_by":[]})", "duplicate field `group_by`"},
      {R"({"table":"t","sort":[],"sort":[]})", "duplicate field `sort`"},
      {R"({"table":null})", "invalid type: null, expected a string"},
      {R"({"table":"t","group_by":[null]})", "invalid type: null, expected a string"},
      {R"({"table":"t","group_by":null})", "invalid type: null, expected a sequence"},
      {R"({"table":"t","summaries":null})", "invalid type: null, expected a sequence"},
      {R"({"table":"t","sort":null})", "invalid type: null, expected a sequence"},
      {"5", "invalid type: integer `5`, expected struct Query"},
      {"[]", "invalid length 0, expected struct Query with 5 elements"},
      {R"({"table":"t","summaries":[{"field":"a","summary":"median"}]})",
       "unknown variant `median`, expected one of `count`, `sum`, `average`, `least`, `greatest`"},
      {R"({"table":"t","find":{"requests":null}})", "invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) expect_refused<Query>(c.input, c.message);
  const std::string six = R"(["t",[],[],null,[],1])";
  EXPECT_EQ(refusal(via_text<Query>(six)), "trailing characters");
  EXPECT_EQ(refusal(via_content<Query>(six)), "invalid length 6, expected 5 elements in sequence");
  EXPECT_EQ(refusal(via_parsed<Query>(six)), "invalid length 6, expected fewer elements in array");
}

TEST(SavedQueryJson, RoundTripsAndRefusals) {
  SavedQuery s{"Q \"1\"\\\n", Query{"t"}, "2026-08-24 17:02:11", "2026-08-24 17:02:11"};
  expect_round_trip(s,
                    R"({"name":"Q \"1\"\\\n","query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]},)"
                    R"("created_at":"2026-08-24 17:02:11","updated_at":"2026-08-24 17:02:11"})");
  expect_round_trip(std::vector<SavedQuery>{}, "[]");
  expect_reads_as<SavedQuery>(
      R"(["n",{"table":"t"},"a","b"])",
      R"({"name":"n","query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]},"created_at":"a","updated_at":"b"})");
  expect_reads_as<SavedQuery>(
      R"({"name":"n","query":{"table":"t"},"created_at":"a","updated_at":"b","extra":[{"a":1}]})",
      R"({"name":"n","query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]},"created_at":"a","updated_at":"b"})");
  expect_refused<SavedQuery>(R"({"name":"n","query":{"table":"t"},"created_at":"a"})", "missing field `updated_at`");
  expect_refused<SavedQuery>("{}", "missing field `name`");
  expect_refused<SavedQuery>(R"(["n",{"table":"t"}])", "invalid length 2, expected struct SavedQuery with 4 elements");
  expect_refused<SavedQuery>(R"(true)", "invalid type: boolean `true`, expected struct SavedQuery");
  expect_refused<std::vector<SavedQuery>>(R"({})", "invalid type: map, expected a sequence");
}

TEST(QueryRunJson, RoundTripsAndReads) {
  QueryColumn city{"City", field_type::Text{}, std::nullopt, Shown{}};
  QueryColumn count{"Count", field_type::Integer{}, Summary::count, Shown{false, DateShown::day}};
  QueryColumn year{"Year", field_type::Date{}, std::nullopt, Shown{true, DateShown::year}};
  expect_round_trip(city, R"({"label":"City","field_type":{"kind":"text","max_len":null},"summary":null})");
  expect_round_trip(
      count, R"({"label":"Count","field_type":{"kind":"integer"},"summary":"count","shown":{"separator":false}})");
  expect_round_trip(year, R"({"label":"Year","field_type":{"kind":"date"},"summary":null,"shown":{"date":"year"}})");
  expect_reads_as<QueryColumn>(R"({"label":"City","field_type":{"kind":"text","max_len":null}})",
                               R"({"label":"City","field_type":{"kind":"text","max_len":null},"summary":null})");
  expect_reads_as<QueryColumn>(R"(["City",{"kind":"integer"}])",
                               R"({"label":"City","field_type":{"kind":"integer"},"summary":null})");
  expect_reads_as<QueryColumn>(R"({"Label":"x","label":"City","field_type":{"kind":"integer"},"more":{"a":[]}})",
                               R"({"label":"City","field_type":{"kind":"integer"},"summary":null})");

  QueryRun run{{city, count}, {{Value::text("Oslo"), Value::integer(3)}, {Value::null()}}, true};
  expect_round_trip(
      run,
      R"({"columns":[{"label":"City","field_type":{"kind":"text","max_len":null},"summary":null},)"
      R"({"label":"Count","field_type":{"kind":"integer"},"summary":"count","shown":{"separator":false}}],)"
      R"("rows":[[{"type":"text","value":"Oslo"},{"type":"integer","value":3}],[{"type":"null"}]],"truncated":true})");
  expect_round_trip(QueryRun{}, R"({"columns":[],"rows":[],"truncated":false})");
  expect_round_trip(QueryUsage{}, R"({"forms":[]})");
  expect_round_trip(QueryUsage{{FormOnTable{"Card", "Customers"}}},
                    R"({"forms":[{"form":"Card","table":"Customers"}]})");
  expect_reads_as<QueryUsage>("{}", R"({"forms":[]})");
  expect_reads_as<QueryUsage>("[]", R"({"forms":[]})");
}

TEST(QueryRunJson, Refusals) {
  expect_refused<QueryColumn>(R"({"field_type":{"kind":"integer"}})", "missing field `label`");
  expect_refused<QueryColumn>(R"({"label":"x"})", "missing field `field_type`");
  expect_refused<QueryColumn>(R"({"label":null,"field_type":{"kind":"integer"}})",
                              "invalid type: null, expected a string");
  expect_refused<QueryColumn>(R"({"label":"x","field_type":{"kind":"integer"},"shown":null})",
                              "invalid type: null, expected struct Shown");
  expect_refused<QueryColumn>("[]", "invalid length 0, expected struct QueryColumn with 4 elements");
  expect_refused<QueryColumn>(R"(["x"])", "invalid length 1, expected struct QueryColumn with 4 elements");
  expect_refused<QueryRun>(R"({"columns":[],"rows":[]})", "missing field `truncated`");
  expect_refused<QueryRun>(R"({"columns":[],"rows":[],"truncated":null})", "invalid type: null, expected a boolean");
  expect_refused<QueryRun>(R"({"rows":[],"truncated":false})", "missing field `columns`");
  expect_refused<QueryRun>(R"({"columns":[],"truncated":false})", "missing field `rows`");
  expect_refused<QueryRun>(R"({"columns":null,"rows":[],"truncated":false})",
                           "invalid type: null, expected a sequence");
  expect_refused<QueryRun>(R"({"columns":[],"rows":[null],"truncated":false})",
                           "invalid type: null, expected a sequence");
  expect_refused<QueryRun>(R"({"columns":[],"rows":[],"rows":[],"truncated":false})", "duplicate field `rows`");
  expect_refused<QueryRun>(R"([[],[]])", "invalid length 2, expected struct QueryRun with 3 elements");
  EXPECT_EQ(refusal(via_text<QueryRun>(R"([[],[],false,1])")), "trailing characters");
  EXPECT_EQ(refusal(via_content<QueryRun>(R"([[],[],false,1])")), "invalid length 4, expected 3 elements in sequence");
  EXPECT_EQ(refusal(via_content<QueryColumn>(R"(["x",{"kind":"integer"},null,{},1])")),
            "invalid length 5, expected 4 elements in sequence");
  // Rows of any length read as they come.
  EXPECT_TRUE(via_text<QueryRun>(R"({"columns":[],"rows":[[{"type":"null"},{"type":"null"}],[]],"truncated":false})")
                  .has_value());
  expect_refused<QueryUsage>("5", "invalid type: integer `5`, expected struct QueryUsage");
  expect_refused<QueryUsage>(R"({"forms":null})", "invalid type: null, expected a sequence");
  expect_refused<QueryUsage>(R"({"forms":[],"forms":[]})", "duplicate field `forms`");
  EXPECT_EQ(refusal(via_content<QueryUsage>(R"([[],1])")), "invalid length 2, expected 1 element in sequence");
}

TEST(QueryArgsJson, RoundTripsAndRefusals) {
  expect_args_round_trip(RunQueryArgs{Query{"t"}},
                         R"({"query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]}})", "RunQuery");
  expect_args_round_trip(
      SaveQueryArgs{"n", Query{"t"}, std::nullopt},
      R"({"name":"n","query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]},"rename_from":null})",
      "SaveQuery");
  expect_args_round_trip(
      SaveQueryArgs{"n", Query{"t"}, ""},
      R"({"name":"n","query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]},"rename_from":""})",
      "SaveQuery");
  for (std::string_view variant : {"DeleteQuery", "QueryUsage", "PinQuery", "UnpinQuery"}) {
    expect_args_round_trip(QueryNameArgs{""}, R"({"name":""})", variant);
    expect_args_round_trip(QueryNameArgs{"Q"}, R"({"name":"Q"})", variant);
    expect_args_refused<QueryNameArgs>(
        R"(["Q"])", variant, "invalid type: sequence, expected struct variant Command::" + std::string(variant));
    expect_args_refused<QueryNameArgs>("null", variant,
                                       "invalid type: null, expected struct variant Command::" + std::string(variant));
  }
  expect_args_refused<QueryNameArgs>(R"({"Name":"Q"})", "DeleteQuery", "missing field `name`");
  expect_args_refused<QueryNameArgs>(R"({"name":null})", "DeleteQuery", "invalid type: null, expected a string");
  expect_args_refused<QueryNameArgs>(R"({"name":[]})", "DeleteQuery", "invalid type: sequence, expected a string");
  expect_args_refused<QueryNameArgs>(R"({"name":{}})", "DeleteQuery", "invalid type: map, expected a string");
  expect_args_refused<QueryNameArgs>(R"({"name":"a","name":"a"})", "DeleteQuery", "duplicate field `name`");
  // A wrong type met before a repeat is the fault named.
  expect_args_refused_held<QueryNameArgs>(R"({"name":1,"name":"a"})", "DeleteQuery",
                                          "invalid type: integer `1`, expected a string");
  json::Result<QueryNameArgs> around =
      json::args_from_text<QueryNameArgs>(R"({"a":{"b":[]},"name":"Q","c":[1]})", "PinQuery");
  ASSERT_TRUE(around.has_value());
  EXPECT_EQ(around->name, "Q");

  expect_args_refused<SaveQueryArgs>(R"({"query":{"table":"t"}})", "SaveQuery", "missing field `name`");
  expect_args_refused<SaveQueryArgs>(R"({"name":"n"})", "SaveQuery", "missing field `query`");
  expect_args_refused<SaveQueryArgs>("{}", "SaveQuery", "missing field `name`");
  expect_args_refused<SaveQueryArgs>(R"({"name":"n","query":{"table":"t"},"rename_from":5})", "SaveQuery",
                                     "invalid type: integer `5`, expected a string");
  expect_args_refused<SaveQueryArgs>(R"({"name":"a","name":"b","query":{"table":"t"}})", "SaveQuery",
                                     "duplicate field `name`");
  expect_args_refused<RunQueryArgs>("[]", "RunQuery",
                                    "invalid type: sequence, expected struct variant Command::RunQuery");
  expect_args_refused<RunQueryArgs>("{}", "RunQuery", "missing field `query`");
  // 4 bytes for a former name written as null, the query at its own length.
  EXPECT_EQ(json::byte_count(SaveQueryArgs{"n", Query{"t"}, {}}),
            json::to_text(SaveQueryArgs{"n", Query{"t"}, {}}).size());
}

}  // namespace query_test
}  // namespace velk::core::query
