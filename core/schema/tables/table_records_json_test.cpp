// NewField, Counter, FieldDef, TableDef, TableSummary and the answers about fields, on every road.
#include "core/schema/tables/table_def.hpp"

#include <gtest/gtest.h>

#include "core/protocol/protocol_roads_testing.hpp"
#include "core/schema_change/type_change.hpp"
#include "core/schema/formulas/formula_meaning_record.hpp"
#include "core/schema/fields/new_field.hpp"

namespace velk::core::schema {
namespace table_records_test {

using testing::content_refusal;
using testing::expect_refusals;
using testing::expect_round_trip;
using testing::page_refusal;
using testing::wire_refusal;
using testing::without_position;

FieldDef qty() {
  FieldDef f;
  f.ident = "f1";
  f.display_name = "Qty";
  f.field_type = field_type::Integer{};
  f.display_order = 3;
  return f;
}

constexpr std::string_view qty_text =
    R"({"ident":"f1","display_name":"Qty","field_type":{"kind":"integer"},"required":false,"unique":false,)"
    R"("display_order":3,"calculated":false,"formula":null,"summarises":false,"default_value":null,"rules":[],)"
    R"("formatting":[],"read_only":false})";

TEST(NewField, RoundTripsWithAllSixKeys) {
  NewField plain{"Name", field_type::Text{40}, false, false, {}, {}};
  expect_round_trip(
      plain,
      R"({"display_name":"Name","field_type":{"kind":"text","max_len":40},"required":false,"unique":false,"formula":null,"default_value":null})",
      R"({"default_value":null,"display_name":"Name","field_type":{"kind":"text","max_len":40},"formula":null,"required":false,"unique":false})");
  NewField full{"Tab\t\"x\"", field_type::Date{}, true, true, "Joined + 1", FieldDefault{field_default::Today{}}};
  expect_round_trip(
      full,
      R"({"display_name":"Tab\t\"x\"","field_type":{"kind":"date"},"required":true,"unique":true,"formula":"Joined + 1","default_value":{"default":"today"}})");
  // What the page sends from the designer, and the array forms.
  EXPECT_EQ(json::from_text<NewField>(R"({"display_name":"Name","field_type":{"kind":"text","max_len":40}})"), plain);
  EXPECT_EQ(
      json::from_text<NewField>(
          R"({"display_name":"Name","field_type":{"kind":"text","max_len":40},"formula":null,"default_value":null,"x":{"a":[1]}})"),
      plain);
  EXPECT_EQ(json::from_text<NewField>(R"(["Name",["text",40]])"), plain);
  expect_refusals<NewField>({
      {R"({"display_name":"Name","field_type":{"kind":"memo"},"required":null})",
       "invalid type: null, expected a boolean"},
      {R"({"display_name":"Name","field_type":{"kind":"memo"},"unique":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"display_name":5,"field_type":{"kind":"memo"}})", "invalid type: integer `5`, expected a string"},
      {R"({"field_type":{"kind":"memo"}})", "missing field `display_name`"},
      {R"({"display_name":"Name"})", "missing field `field_type`"},
      {R"({})", "missing field `display_name`"},
      {R"(["Name"])", "invalid length 1, expected struct NewField with 6 elements"},
      {R"("Name")", "invalid type: string \"Name\", expected struct NewField"},
  });
  EXPECT_EQ(without_position(wire_refusal<NewField>(
                R"({"display_name":"a","field_type":{"kind":"memo"},"unique":true,"unique":true})")),
            "duplicate field `unique`");
  EXPECT_EQ(page_refusal<NewField>(R"(["a",{"kind":"memo"},false,false,null,null,1])"),
            "invalid length 7, expected fewer elements in array");
}

TEST(Counter, LeavesOutWhatItDoesNotHold) {
  expect_round_trip(Counter{1, 1, "", 0, {}}, R"({"start":1,"step":1})");
  expect_round_trip(Counter{-5, 2, "INV-", 6, 120}, R"({"start":-5,"step":2,"letters":"INV-","digits":6,"next":120})",
                    R"({"digits":6,"letters":"INV-","next":120,"start":-5,"step":2})");
  EXPECT_EQ(json::from_text<Counter>(R"({"step":1,"start":1,"next":null,"other":3})"), (Counter{1, 1, "", 0, {}}));
  EXPECT_EQ(json::from_text<Counter>(R"([1,1])"), (Counter{1, 1, "", 0, {}}));
  expect_refusals<Counter>({
      {R"({"start":1,"letters":"C","digits":3,"next":9})", "missing field `step`"},
      {R"({"start":1,"step":1,"letters":null})", "invalid type: null, expected a string"},
      {R"({"start":1,"step":1,"digits":256})", "invalid value: integer `256`, expected u8"},
      {R"([1])", "invalid length 1, expected struct Counter with 5 elements"},
      {R"(5)", "invalid type: integer `5`, expected struct Counter"},
  });
}

TEST(FieldDef, WritesFifteenMembersLessTheLeftOutOnes) {
  expect_round_trip(qty(), qty_text);
  FieldDef hidden = qty();
  hidden.shown.separator = false;
  std::string hidden_text(qty_text);
  hidden_text.insert(hidden_text.size() - 1, R"(,"shown":{"separator":false})");
  expect_round_trip(hidden, hidden_text);

  FieldDef full = qty();
  full.ident = "f\u00e9";
  full.field_type = field_type::Text{8};
  full.required = full.unique = full.calculated = full.summarises = full.read_only = true;
  full.display_order = -1;
  full.formula = "COUNTOF(Orders)";
  full.default_value = FieldDefault{field_default::Expression{"numbered from 1"}};
  full.counts = Counter{1, 1, "C", 3, 7};
  full.rules = {Rule{rule::MustBeTrue{"Qty > 0"}}, Rule{rule::OneOf{{Value::text("a")}, true, {}}}};
  full.formatting = {Highlight{"Qty > 5", "big"}};
  full.shown = Shown{true, DateShown::month_year};
  expect_round_trip(
      full,
      R"j({"ident":"fé","display_name":"Qty","field_type":{"kind":"text","max_len":8},"required":true,"unique":true,"display_order":-1,"calculated":true,"formula":"COUNTOF(Orders)","summarises":true,"default_value":{"default":"expression","sql":"numbered from 1"},"counts":{"start":1,"step":1,"letters":"C","digits":3,"next":7},"rules":[{"rule":"must_be_true","formula":"Qty > 0"},{"rule":"one_of","values":[{"type":"text","value":"a"}],"several":true,"from":null}],"formatting":[{"when":"Qty > 5","style":"big"}],"read_only":true,"shown":{"date":"month_year"}})j",
      R"j({"calculated":true,"counts":{"digits":3,"letters":"C","next":7,"start":1,"step":1},"default_value":{"default":"expression","sql":"numbered from 1"},"display_name":"Qty","display_order":-1,"field_type":{"kind":"text","max_len":8},"formatting":[{"style":"big","when":"Qty > 5"}],"formula":"COUNTOF(Orders)","ident":"fé","read_only":true,"required":true,"rules":[{"formula":"Qty > 0","rule":"must_be_true"},{"from":null,"rule":"one_of","several":true,"values":[{"type":"text","value":"a"}]}],"shown":{"date":"month_year"},"summarises":true,"unique":true})j");
}

TEST(FieldDef, ReadsDefaultsAndRefusesByTheRules) {
  const std::string lean =
      R"({"ident":"f1","display_name":"Qty","field_type":{"kind":"integer"},"required":false,"unique":false,"display_order":3})";
  EXPECT_EQ(json::from_text<FieldDef>(lean), qty());
  EXPECT_EQ(json::from_text<FieldDef>(R"(["f1","Qty",{"kind":"integer"},false,false,3])"), qty());
  EXPECT_EQ(
      json::from_text<FieldDef>(
          R"({"ident":"f1","display_name":"Qty","field_type":{"kind":"integer"},"required":false,"unique":false,"display_order":3,"counts":null,"description":"x"})"),
      qty());
  expect_refusals<FieldDef>({
      {R"({"ident":"f1","display_name":"Qty","field_type":{"kind":"integer"},"required":false,"unique":false})",
       "missing field `display_order`"},
      {R"({"display_name":"Qty","field_type":{"kind":"integer"},"required":false,"unique":false})",
       "missing field `ident`"},
      {lean.substr(0, lean.size() - 1) + R"(,"rules":null})", "invalid type: null, expected a sequence"},
      {lean.substr(0, lean.size() - 1) + R"(,"shown":null})", "invalid type: null, expected struct Shown"},
      {lean.substr(0, lean.size() - 1) + R"(,"read_only":null})", "invalid type: null, expected a boolean"},
      {R"({"ident":"f1","display_name":"Qty","field_type":{"kind":"integer"},"required":false,"unique":false,"display_order":2.0})",
       "invalid type: floating point `2.0`, expected i64"},
      {R"({"ident":"f1","display_name":"Qty","field_type":{"kind":"integer"},"required":false,"unique":false,"display_order":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"(["f1","Qty",{"kind":"integer"},false,false])", "invalid length 5, expected struct FieldDef with 15 elements"},
      {R"(true)", "invalid type: boolean `true`, expected struct FieldDef"},
  });
}

TEST(TableDef, FullRightsWhenTheSenderSaysNothing) {
  TableDef t;
  t.ident = "t1";
  t.display_name = "Clients";
  const std::string text =
      R"({"ident":"t1","display_name":"Clients","fields":[],"unique_together":[],"rights":{"create":true,"update":true,"delete":true}})";
  expect_round_trip(
      t, text,
      R"({"display_name":"Clients","fields":[],"ident":"t1","rights":{"create":true,"delete":true,"update":true},"unique_together":[]})");
  EXPECT_EQ(json::from_text<TableDef>(R"({"ident":"t1","display_name":"Clients","fields":[],"folder":"x"})"), t);
  EXPECT_EQ(json::from_text<TableDef>(R"(["t1","Clients",[]])"), t);
  EXPECT_EQ(
      json::from_text<TableDef>(
          R"({"ident":"t1","display_name":"Clients","fields":[],"rights":{"create":true,"update":true,"delete":true,"narrowed":null}})"),
      t);

  TableDef narrow{"t2", "Orders", {qty()}, {{"a", "b"}, {"c"}}, access::RecordRights{false, true, false, true}};
  expect_round_trip(
      narrow,
      R"({"ident":"t2","display_name":"Orders","fields":[)" + std::string(qty_text) +
          R"(],"unique_together":[["a","b"],["c"]],"rights":{"create":false,"update":true,"delete":false,"narrowed":true}})");
  expect_refusals<TableDef>({
      {R"({"ident":"t1","display_name":"Clients","fields":[],"rights":null})",
       "invalid type: null, expected struct RecordRights"},
      {R"({"ident":"t1","fields":[]})", "missing field `display_name`"},
      {R"({"ident":"t1","display_name":"Clients","fields":[{}]})", "missing field `ident`"},
      {R"(["t1","Clients"])", "invalid length 2, expected struct TableDef with 5 elements"},
      {R"("t1")", "invalid type: string \"t1\", expected struct TableDef"},
  });
}

TEST(TableSummary, FolderIsNullWhenNone) {
  testing::expect_round_trip(TableSummary{"t1", "Clients", 0, {}},
                             R"({"ident":"t1","display_name":"Clients","field_count":0,"folder":null})");
  expect_round_trip(TableSummary{"t1", "Clients", 4, "Sales"},
                    R"({"ident":"t1","display_name":"Clients","field_count":4,"folder":"Sales"})");
  EXPECT_EQ(json::from_text<TableSummary>(R"({"ident":"t1","display_name":"Clients","field_count":0})"),
            (TableSummary{"t1", "Clients", 0, {}}));
  core::testing::expect_refusals<TableSummary>({
      {R"({"ident":"t1","display_name":"Clients","field_count":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"ident":"t1","display_name":"Clients","field_count":3.0})",
       "invalid type: floating point `3.0`, expected usize"},
      {R"({"ident":"t1","display_name":"Clients"})", "missing field `field_count`"},
      {R"(["t1","Clients"])", "invalid length 2, expected struct TableSummary with 4 elements"},
  });
  EXPECT_EQ(testing::without_position(testing::wire_refusal<TableSummary>(
                R"({"ident":"t1","display_name":"C","field_count":1,"folder":null,"folder":"x"})")),
            "duplicate field `folder`");
  expect_round_trip(std::vector<TableSummary>{}, "[]");
}

FieldUsage some_usage() {
  FieldUsage u;
  u.relationships = {"Orders"};
  u.unique_together = {{"Name", "Town"}};
  u.summaries = {SummaryUse{"Orders", "Total"}};
  u.tests = {TestUse{"Main", "Check"}, TestUse{{}, "Nightly"}};
  return u;
}

TEST(FieldUsage, LeavesOutEmptyGridsAndMessages) {
  const std::string empty =
      R"({"relationships":[],"calculations":[],"checks":[],"unique_together":[],"saved_finds":[],"forms":[],"reports":[],"worksheets":[],"highlights":[],"roles":[],"summaries":[],"macros":[],"tests":[]})";
  testing::expect_round_trip(FieldUsage{}, empty);
  FieldUsage one_grid;
  one_grid.grids = {"All"};
  expect_round_trip(one_grid, empty.substr(0, empty.size() - 1) + R"(,"grids":["All"]})");
  FieldUsage u = some_usage();
  u.messages = {MessagesUse{"Clients", "address"}};
  expect_round_trip(
      u,
      R"({"relationships":["Orders"],"calculations":[],"checks":[],"unique_together":[["Name","Town"]],"saved_finds":[],"forms":[],"reports":[],"worksheets":[],"highlights":[],"roles":[],"summaries":[{"table":"Orders","field":"Total"}],"macros":[],"tests":[{"form":"Main","name":"Check"},{"form":null,"name":"Nightly"}],"messages":[{"customers":"Clients","part":"address"}]})");
  EXPECT_EQ(json::from_text<FieldUsage>(R"({"relationships":[],"saved_finds":[],"forms":[],"reports":[]})"),
            FieldUsage{});
  EXPECT_EQ(json::from_text<FieldUsage>("[[],[],[],[],[],[],[]]"), FieldUsage{});
  core::testing::expect_refusals<FieldUsage>({
      {R"({"relationships":[],"forms":[],"reports":[]})", "missing field `saved_finds`"},
      {"{}", "missing field `relationships`"},
      {R"({"relationships":[],"saved_finds":[],"forms":[],"reports":[],"grids":null})",
       "invalid type: null, expected a sequence"},
      {"[[],[],[]]", "invalid length 4, expected struct FieldUsage with 15 elements"},
      {"[]", "invalid length 0, expected struct FieldUsage with 15 elements"},
      {"[[],[],[],[],[]]", "invalid length 5, expected struct FieldUsage with 15 elements"},
      {R"({"relationships":[],"saved_finds":[],"forms":[],"reports":[],"tests":[{"form":"x"}]})",
       "missing field `name`"},
      {R"({"relationships":[],"saved_finds":[],"forms":[],"reports":[],"summaries":[{"table":"x"}]})",
       "missing field `field`"},
      {R"({"relationships":[],"saved_finds":[],"forms":[],"reports":[],"messages":[{"part":"x"}]})",
       "missing field `customers`"},
  });
}

// What goes with a change is left out when nothing does, so the plans of older hosts read alike.
TEST(TypeChange, WritesAllFifteenAndWhatGoesAndReadsTheRequiredEight) {
  schema_change::TypeChange t;
  t.field = "Qty";
  t.from = field_type::Integer{};
  t.to = field_type::Text{};
  t.records = 3;
  t.kept = 2;
  t.lost = 1;
  t.examples = {"x"};
  const std::string lean =
      R"({"field":"Qty","from":{"kind":"integer"},"to":{"kind":"text","max_len":null},"records":3,"kept":2,"lost":1,"examples":["x"],)";
  const std::string usage = R"("usage":{"relationships":[],"saved_finds":[],"forms":[],"reports":[]})";
  EXPECT_EQ(json::from_text<schema_change::TypeChange>(lean + usage + "}"), t);
  testing::expect_round_trip(
      t,
      lean +
          R"("blocked":null,"blocked_said":null,"usage":{"relationships":[],"calculations":[],"checks":[],"unique_together":[],"saved_finds":[],"forms":[],"reports":[],"worksheets":[],"highlights":[],"roles":[],"summaries":[],"macros":[],"tests":[]},"formula":null,"differ":0,"filled":0,"differences":[],"hidden_from":[]})");

  schema_change::TypeChange full = t;
  full.blocked = "'Qty' is worked out";
  full.blocked_said = Said{"change.formula", {{"field", "Qty"}}};
  full.usage = some_usage();
  full.formula = "A + B";
  full.differ = 2;
  full.filled = 1;
  full.differences = {schema_change::Difference{-7, Value(), Value::integer(4)}};
  full.hidden_from = {"Clerk"};
  full.goes = {Said{"change.use.find", {{"name", "Big"}}}};
  std::string text = json::to_text(full);
  expect_round_trip(full, text);
  EXPECT_NE(text.find(R"("goes":[{"key":"change.use.find","params":{"name":"Big"}}])"), std::string::npos);
  EXPECT_NE(text.find(R"("differences":[{"id":-7,"held":{"type":"null"},"works_out":{"type":"integer","value":4}}])"),
            std::string::npos);

  // The array form: n counts to the first required member the array does not reach.
  const std::string seven = R"(["Qty",{"kind":"integer"},{"kind":"memo"},3,2,1,[])";
  EXPECT_EQ(without_position(wire_refusal<schema_change::TypeChange>(seven + "]")),
            "invalid length 9, expected struct TypeChange with 16 elements");
  EXPECT_TRUE(json::from_text<schema_change::TypeChange>(
      seven + R"(,null,null,{"relationships":[],"saved_finds":[],"forms":[],"reports":[]}])"));
  expect_refusals<schema_change::TypeChange>({
      {lean.substr(0, lean.size() - 1) + "}", "missing field `usage`"},
      {R"({"field":"Qty","from":{"kind":"integer"},"to":{"kind":"memo"},"kept":2,"lost":1,"examples":[]})",
       "missing field `records`"},
      {lean + usage + R"(,"differ":null})", "invalid type: null, expected u64"},
      {lean + usage + R"(,"differences":[{"id":1,"held":{"type":"null"}}]})", "missing field `works_out`"},
      {R"({"field":"Qty","from":{"kind":"integer"},"to":{"kind":"memo"},"records":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"field":"Qty","from":{"kind":"integer"},"to":{"kind":"memo"},"records":1,"kept":2.0})",
       "invalid type: floating point `2.0`, expected u64"},
      {"[]", "invalid length 0, expected struct TypeChange with 16 elements"},
  });
  EXPECT_EQ(without_position(wire_refusal<schema_change::TypeChange>(R"({"kept":1,"kept":1})")),
            "duplicate field `kept`");
  expect_refusals<schema_change::Difference>(
      {{R"(["1",null])", "invalid type: string \"1\", expected i64"},
       {R"([1])", "invalid length 1, expected struct Difference with 3 elements"}});
}

TEST(FormulaMeaning, SummarisesDefaultsToEmpty) {
  schema::FormulaMeaning m{field_type::Decimal{2, {}}, "an amount", {"f1"}, {}};
  testing::expect_round_trip(
      m,
      R"({"field_type":{"kind":"decimal","scale":2,"currency":null},"describes":"an amount","uses":["f1"],"summarises":[]})");
  EXPECT_EQ(json::from_text<FormulaMeaning>(
                R"({"field_type":{"kind":"decimal","scale":2},"describes":"an amount","uses":["f1"]})"),
            m);
  EXPECT_EQ(json::from_text<FormulaMeaning>(R"([{"kind":"decimal","scale":2},"an amount",["f1"]])"), m);
  core::testing::expect_refusals<FormulaMeaning>({
      {R"({"field_type":{"kind":"integer"},"describes":"a whole number"})", "missing field `uses`"},
      {R"({"field_type":{"kind":"integer"}})", "missing field `describes`"},
      {R"([{"kind":"integer"},"x"])", "invalid length 2, expected struct FormulaMeaning with 4 elements"},
      {R"({"field_type":{"kind":"integer"},"describes":"x","uses":[],"summarises":null})",
       "invalid type: null, expected a sequence"},
      {R"({"field_type":{"kind":"integer"},"describes":"x","uses":[1]})",
       "invalid type: integer `1`, expected a string"},
  });
}

}  // namespace table_records_test
}  // namespace velk::core::schema
