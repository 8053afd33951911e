// Variables, variable boxes, variable usage and the variable command arguments on every road.
#include "core/variable/variable.hpp"

#include <gtest/gtest.h>

#include "core/design/variable_box.hpp"
#include "core/json/roads_testing.hpp"
#include "core/variable/variable_args.hpp"

namespace velk::core::variable {
namespace variable_test {

using namespace json::road_checks;

TEST(VariableJson, RoundTripsAndReads) {
  Variable plain{"_var_limit", "Limit", field_type::Integer{}, std::nullopt};
  expect_round_trip(plain, R"({"ident":"_var_limit","name":"Limit","field_type":{"kind":"integer"}})");
  Variable starting{"_var_city", "City", field_type::Text{}, Value::text("Oslo")};
  expect_round_trip(
      starting,
      R"({"ident":"_var_city","name":"City","field_type":{"kind":"text","max_len":null},"starts":{"type":"text","value":"Oslo"}})");
  expect_reads_as<Variable>(
      R"({"starts":null,"field_type":{"kind":"integer"},"name":"Limit","ident":"_var_limit","x":[1]})",
      R"({"ident":"_var_limit","name":"Limit","field_type":{"kind":"integer"}})");
  expect_reads_as<Variable>(R"(["_var_limit","Limit",{"kind":"integer"}])",
                            R"({"ident":"_var_limit","name":"Limit","field_type":{"kind":"integer"}})");
  // A stored definition may be followed by white space only.
  EXPECT_TRUE(
      via_text<Variable>("{\"ident\":\"_var_x\",\"name\":\"x\",\"field_type\":{\"kind\":\"date\"}}\r\n").has_value());
  EXPECT_EQ(refusal(via_text<Variable>(R"({"ident":"_var_x","name":"x","field_type":{"kind":"date"}},)")),
            "trailing characters");
}

TEST(VariableJson, Refusals) {
  expect_refused<Variable>(R"({"ident":"_var_x","name":"x"})", "missing field `field_type`");
  expect_refused<Variable>(R"({"name":"x","field_type":{"kind":"date"}})", "missing field `ident`");
  expect_refused<Variable>(R"({"ident":"_var_x","ident":"_var_x","name":"x","field_type":{"kind":"date"}})",
                           "duplicate field `ident`");
  expect_refused<Variable>(R"({"ident":5,"name":"x","field_type":{"kind":"date"}})",
                           "invalid type: integer `5`, expected a string");
  expect_refused<Variable>("[]", "invalid length 0, expected struct Variable with 4 elements");
  expect_refused<Variable>(R"(["_var_x","x"])", "invalid length 2, expected struct Variable with 4 elements");
  expect_refused<Variable>(R"("x")", "invalid type: string \"x\", expected struct Variable");
  EXPECT_EQ(refusal(via_content<Variable>(R"(["_var_x","x",{"kind":"date"},null,1])")),
            "invalid length 5, expected 4 elements in sequence");
}

TEST(VariableBoxJson, RoundTripsAndReads) {
  expect_round_trip(VariableBox{"_var_x"}, R"({"ident":"_var_x","label_at":"above","label_width":"third"})");
  expect_round_trip(VariableBox{"_var_x", "Total", LabelAt::left, label_width::Cells{65535}},
                    R"({"ident":"_var_x","label":"Total","label_at":"left","label_width":{"cells":65535}})");
  expect_reads_as<VariableBox>(R"({"ident":"_var_x","label":null,"unknown":1})",
                               R"({"ident":"_var_x","label_at":"above","label_width":"third"})");
  expect_reads_as<VariableBox>(R"(["_var_x"])", R"({"ident":"_var_x","label_at":"above","label_width":"third"})");
  expect_reads_as<VariableBox>(R"({"ident":"_var_x","label_width":{"cells":0}})",
                               R"({"ident":"_var_x","label_at":"above","label_width":{"cells":0}})");
  expect_refused<VariableBox>(R"({"label":"x"})", "missing field `ident`");
  expect_refused<VariableBox>(R"({"ident":"a","ident":"b"})", "duplicate field `ident`");
  expect_refused<VariableBox>("[]", "invalid length 0, expected struct VariableBox with 4 elements");
  expect_refused<VariableBox>("7", "invalid type: integer `7`, expected struct VariableBox");
  expect_refused<VariableBox>(R"({"ident":"a","label_width":{"cells":65536}})",
                              "invalid value: integer `65536`, expected u16");
  expect_refused<VariableBox>(R"({"ident":"a","label_width":{"cells":-1}})",
                              "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(refusal(via_content<VariableBox>(R"({"ident":"a","label_at":null})")),
            "invalid type: null, expected string or map");
  EXPECT_EQ(refusal(via_content<VariableBox>(R"(["a",null,"above","third",1])")),
            "invalid length 5, expected 4 elements in sequence");
}

TEST(VariableUsageJson, RoundTripsAndRefusals) {
  expect_round_trip(VariableUsage{}, R"({"forms":[],"buttons":[],"macros":[],"finds":[]})");
  expect_round_trip(
      VariableUsage{{"Alpha"}, {ButtonUse{"Card", "Go"}, ButtonUse{"Card", "Stop"}}, {"M"}, {"Late"}},
      R"({"forms":["Alpha"],"buttons":[{"form":"Card","label":"Go"},{"form":"Card","label":"Stop"}],"macros":["M"],"finds":["Late"]})");
  expect_reads_as<VariableUsage>(R"([[],[["Card","Go"]],[],[]])",
                                 R"({"forms":[],"buttons":[{"form":"Card","label":"Go"}],"macros":[],"finds":[]})");
  expect_refused<VariableUsage>(R"({"forms":[],"buttons":[],"macros":[]})", "missing field `finds`");
  expect_refused<VariableUsage>(R"({"forms":null,"buttons":[],"macros":[],"finds":[]})",
                                "invalid type: null, expected a sequence");
  expect_refused<VariableUsage>(R"([[],[],[]])", "invalid length 3, expected struct VariableUsage with 4 elements");
  expect_refused<VariableUsage>(R"({"forms":[],"buttons":[{"form":"F"}],"macros":[],"finds":[]})",
                                "missing field `label`");
  EXPECT_EQ(refusal(via_content<VariableUsage>(R"([[],[],[],[],[]])")),
            "invalid length 5, expected 4 elements in sequence");
}

TEST(VariableArgsJson, RoundTripsAndRefusals) {
  expect_args_round_trip(SaveVariableArgs{"t", std::nullopt, "Limit", field_type::Integer{}, std::nullopt},
                         R"({"table":"t","ident":null,"name":"Limit","field_type":{"kind":"integer"},"starts":null})",
                         "SaveVariable");
  expect_args_round_trip(
      SaveVariableArgs{"t", "_var_limit", " Limit ", field_type::Integer{}, Value::integer(5)},
      R"({"table":"t","ident":"_var_limit","name":" Limit ","field_type":{"kind":"integer"},"starts":{"type":"integer","value":5}})",
      "SaveVariable");
  // A null value is a value here; the engine stores none for it.
  expect_args_round_trip(
      SaveVariableArgs{"t", std::nullopt, "L", field_type::Integer{}, Value::null()},
      R"({"table":"t","ident":null,"name":"L","field_type":{"kind":"integer"},"starts":{"type":"null"}})",
      "SaveVariable");
  json::Result<SaveVariableArgs> sparse = json::args_from_text<SaveVariableArgs>(
      R"({"name":"L","field_type":{"kind":"date"},"table":"t","other":true})", "SaveVariable");
  ASSERT_TRUE(sparse.has_value());
  EXPECT_EQ(json::to_text(*sparse),
            R"({"table":"t","ident":null,"name":"L","field_type":{"kind":"date"},"starts":null})");
  expect_args_refused<SaveVariableArgs>(R"(["t",null,"L",{"kind":"date"},null])", "SaveVariable",
                                        "invalid type: sequence, expected struct variant Command::SaveVariable");
  expect_args_refused<SaveVariableArgs>(R"({"table":"t","field_type":{"kind":"date"}})", "SaveVariable",
                                        "missing field `name`");
  expect_args_refused<SaveVariableArgs>(R"({"table":"t","name":"L"})", "SaveVariable", "missing field `field_type`");
  expect_args_refused<SaveVariableArgs>(R"({"table":"t","name":5,"field_type":{"kind":"date"}})", "SaveVariable",
                                        "invalid type: integer `5`, expected a string");
  expect_args_refused<SaveVariableArgs>(R"({"table":"t","table":"t","name":"L","field_type":{"kind":"date"}})",
                                        "SaveVariable", "duplicate field `table`");

  expect_args_round_trip(ListVariablesArgs{"t"}, R"({"table":"t"})", "ListVariables");
  expect_args_round_trip(TableVariableArgs{"t", "_var_x"}, R"({"table":"t","ident":"_var_x"})", "DeleteVariable");
  expect_args_refused<ListVariablesArgs>(R"({"table":3})", "ListVariables",
                                         "invalid type: integer `3`, expected a string");
  expect_args_refused<TableVariableArgs>("{}", "VariableUsage", "missing field `table`");
  expect_args_refused<TableVariableArgs>(R"({"table":"t"})", "VariableUsage", "missing field `ident`");
  expect_args_refused<TableVariableArgs>(R"({"table":"t","ident":null})", "VariableUsage",
                                         "invalid type: null, expected a string");
  expect_args_refused<TableVariableArgs>(R"(["t","_var_x"])", "DeleteVariable",
                                         "invalid type: sequence, expected struct variant Command::DeleteVariable");
  json::Result<TableVariableArgs> named =
      json::args_from_text<TableVariableArgs>(R"({"table":"t","ident":"_var_x","name":"ignored"})", "DeleteVariable");
  ASSERT_TRUE(named.has_value());
}

}  // namespace variable_test
}  // namespace velk::core::variable
