// Rows, sort keys, row edits, commit outcomes and history records on every road.
#include <gtest/gtest.h>

#include "core/data/history/history.hpp"
#include "core/data/reading/read_answers.hpp"
#include "core/data/reading/row.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/protocol/protocol_roads_testing.hpp"
#include "core/schema/tables/sort_key.hpp"

namespace velk::core::data {
namespace data_records_test {

using testing::content_refusal;
using testing::expect_refusals;
using testing::expect_round_trip;
using testing::page_refusal;
using testing::wire_refusal;
using testing::without_position;

TEST(Row, WritesEveryKeyAndReadsAWithoutAudit) {
  Row bare{-4, 0, {Value(), Value::text("a")}, {}};
  expect_round_trip(
      bare,
      R"({"id":-4,"version":0,"values":[{"type":"null"},{"type":"text","value":"a"}],"audit":{"created_at":null,"created_by":null,"updated_at":null,"updated_by":null}})");
  EXPECT_EQ(
      json::from_text<Row>(R"({"id":-4,"version":0,"values":[{"type":"null"},{"type":"text","value":"a"}],"x":[1]})"),
      bare);
  Row stamped{7, 2, {}, Audit{"2026-08-24 17:02:11", "Ann", "2026-08-24 17:02:11", std::nullopt}};
  expect_round_trip(
      stamped,
      R"({"id":7,"version":2,"values":[],"audit":{"created_at":"2026-08-24 17:02:11","created_by":"Ann","updated_at":"2026-08-24 17:02:11","updated_by":null}})");
  expect_refusals<Row>({
      {R"({"id":1,"version":0,"values":[],"audit":null})", "invalid type: null, expected struct Audit"},
      {R"({"id":1,"version":0})", "missing field `values`"},
      {R"({"id":7.0,"version":0,"values":[]})", "invalid type: floating point `7.0`, expected i64"},
      {R"({"id":1e3,"version":0,"values":[]})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"id":"7","version":0,"values":[]})", "invalid type: string \"7\", expected i64"},
      {R"({"id":1,"version":0,"values":null})", "invalid type: null, expected a sequence"},
      {R"({"id":1,"version":0,"values":[],"audit":{"created_by":5}})", "invalid type: integer `5`, expected a string"},
  });
  EXPECT_EQ(without_position(wire_refusal<Row>(R"({"id":1,"id":1,"version":0,"values":[]})")), "duplicate field `id`");
}

TEST(RowPage, CarriesColumnsAndCounts) {
  RowPage page{{"f1", "f2"}, {Row{1, 0, {Value::integer(3), Value()}, {}}}, 18446744073709551615u, 1, 1};
  expect_round_trip(page, json::to_text(page));
  EXPECT_EQ(json::to_text(RowPage{{"a"}, {}, 0, 0, 0}),
            R"({"columns":["a"],"rows":[],"offset":0,"total":0,"table_total":0})");
  // A page whose rows were laid out already writes the very text its rows give.
  for (bool reading : {false, true}) {
    page.order_reading = reading;
    RowPage laid = page;
    laid.rows.clear();
    laid.rows_text = json::to_text(page.rows);
    EXPECT_EQ(json::to_text(laid), json::to_text(page)) << reading;
  }
  page.order_reading = false;
  expect_refusals<RowPage>({
      {R"({"columns":[],"rows":[],"offset":0,"total":0})", "missing field `table_total`"},
      {R"({"columns":[],"rows":[],"offset":0,"total":-1,"table_total":0})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"columns":[],"rows":[],"offset":0,"total":2.5,"table_total":0})",
       "invalid type: floating point `2.5`, expected u64"},
      {R"({"columns":[],"rows":[],"offset":0,"total":"1","table_total":0})",
       "invalid type: string \"1\", expected u64"},
      {R"({"columns":[1],"rows":[],"offset":0,"total":0,"table_total":0})",
       "invalid type: integer `1`, expected a string"},
  });
}

TEST(SortKey, DescendingDefaultsToFalse) {
  expect_round_trip(SortKey{"born", false}, R"({"field":"born","descending":false})");
  expect_round_trip(std::vector<SortKey>{{"a", true}, {"a", false}},
                    R"([{"field":"a","descending":true},{"field":"a","descending":false}])");
  EXPECT_EQ(json::from_text<SortKey>(R"({"field":"born","page":3})"), (SortKey{"born", false}));
  expect_refusals<SortKey>({
      {R"({"field":"a","descending":null})", "invalid type: null, expected a boolean"},
      {R"({"field":"a","descending":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"descending":true})", "missing field `field`"},
      {R"("a")", "invalid type: string \"a\", expected struct SortKey"},
  });
  EXPECT_EQ(without_position(wire_refusal<SortKey>(R"({"field":"a","field":"b"})")), "duplicate field `field`");
  expect_refusals<std::vector<SortKey>>(
      {{"null", "invalid type: null, expected a sequence"}, {"[null]", "invalid type: null, expected struct SortKey"}});
}

TEST(RowEdit, EveryVariantRoundTripsWithValuesInIdentOrder) {
  expect_round_trip(RowEdit{row_edit::Insert{}}, R"({"edit":"insert","values":{}})");
  expect_round_trip(
      RowEdit{row_edit::Update{12, 3, {{"b", Value::integer(1)}, {"a", Value()}}}},
      R"({"edit":"update","id":12,"version":3,"values":{"a":{"type":"null"},"b":{"type":"integer","value":1}}})",
      R"({"edit":"update","id":12,"values":{"a":{"type":"null"},"b":{"type":"integer","value":1}},"version":3})");
  expect_round_trip(RowEdit{row_edit::Delete{-1, 3}}, R"({"edit":"delete","id":-1,"version":3})");
  // A prefix sorts before the longer key.
  EXPECT_EQ(json::to_text(RowEdit{row_edit::Insert{{{"ab", Value()}, {"a", Value()}, {"B", Value()}}}}),
            R"({"edit":"insert","values":{"B":{"type":"null"},"a":{"type":"null"},"ab":{"type":"null"}}})");
  struct Case {
    std::string text;
    RowEdit edit;
  };
  const Case cases[] = {
      {R"({"values":{},"edit":"insert"})", row_edit::Insert{}},
      {R"({"edit":"delete","id":5,"version":2,"values":{"a":{"type":"null"}}})", row_edit::Delete{5, 2}},
      {R"({"edit":"insert","values":{"a":{"type":"null"},"a":{"type":"integer","value":2}}})",
       row_edit::Insert{{{"a", Value::integer(2)}}}},
      {R"(["delete",12,3])", row_edit::Delete{12, 3}},
      {R"(["update",12,3,{}])", row_edit::Update{12, 3, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(json::from_text<RowEdit>(c.text), c.edit) << c.text;
}

TEST(RowEdit, Refusals) {
  expect_refusals<RowEdit>({
      {R"({"edit":"update","id":5,"version":2})", "missing field `values`"},
      {R"({"edit":"delete","id":5})", "missing field `version`"},
      {R"({"edit":"remove","id":5,"version":2})",
       "unknown variant `remove`, expected one of `insert`, `update`, `delete`"},
      {R"({"edit":"update","id":"5","version":2,"values":{}})", "invalid type: string \"5\", expected i64"},
      {R"({"edit":"delete","id":9223372036854775808,"version":2})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":5})", "missing field `edit`"},
      {R"(["update",12,3])", "invalid length 2, expected struct variant RowEdit::Update with 3 elements"},
      {R"(["insert"])", "invalid length 0, expected struct variant RowEdit::Insert with 1 element"},
      {R"(5)", "invalid type: integer `5`, expected internally tagged enum RowEdit"},
  });
  EXPECT_EQ(without_position(wire_refusal<RowEdit>(R"({"edit":"delete","edit":"delete","id":1,"version":1})")),
            "duplicate field `edit`");
}

TEST(CommitOutcome, RoundTripsAndRefusesNegativeCounts) {
  expect_round_trip(CommitOutcome{}, R"({"inserted":[],"updated":0,"deleted":0})");
  expect_round_trip(CommitOutcome{{41, -2}, 3, 1}, R"({"inserted":[41,-2],"updated":3,"deleted":1})");
  EXPECT_EQ(json::from_text<CommitOutcome>("[[1],2,3]"), (CommitOutcome{{1}, 2, 3}));
  expect_refusals<CommitOutcome>({
      {R"({"inserted":[],"updated":0,"deleted":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"inserted":[],"updated":"2","deleted":0})", "invalid type: string \"2\", expected usize"},
      {R"({"inserted":[],"updated":0})", "missing field `deleted`"},
      {"[[],1]", "invalid length 2, expected struct CommitOutcome with 3 elements"},
  });
}

HistoryEntry entry() {
  return HistoryEntry{
      "t", 5, "f", "Qty", "2024-03-01 09:15:00", "Ann", 3, Value(), Value::integer(2), ChangeKind::added};
}

TEST(History, RoundTripsWithOptionalTimesAsNull) {
  expect_round_trip(History{}, R"({"entries":[],"more":false,"recorded_since":null,"nothing_before":null})");
  HistoryEntry dropped = entry();
  dropped.field_name.reset();
  dropped.by_user_id.reset();
  dropped.kind = ChangeKind::restored;
  History page{{entry(), dropped}, true, "2024-01-01 00:00:00", "2024-02-01 00:00:00"};
  expect_round_trip(page, json::to_text(page));
  EXPECT_EQ(
      json::to_text(entry()),
      R"({"table":"t","row_id":5,"field":"f","field_name":"Qty","at":"2024-03-01 09:15:00","by":"Ann","by_user_id":3,"old":{"type":"null"},"new":{"type":"integer","value":2},"kind":"added"})");
  EXPECT_EQ(json::from_text<History>(R"({"entries":[],"more":true})"), (History{{}, true, {}, {}}));
  EXPECT_EQ(json::from_text<History>(R"([[],true])"), (History{{}, true, {}, {}}));
  EXPECT_EQ(json::from_text<ChangeKind>(R"({"deleted":null})"), ChangeKind::deleted);
  EXPECT_EQ(json::from_content<ChangeKind>(*json::content_from_text("3")), ChangeKind::restored);
  expect_refusals<History>({
      {R"({"entries":[]})", "missing field `more`"},
      {R"([[]])", "invalid length 1, expected struct History with 4 elements"},
      {R"(null)", "invalid type: null, expected struct History"},
  });
  expect_refusals<HistoryEntry>({
      {R"({"table":"t","row_id":5,"at":"x","by":"y","new":{"type":"null"},"kind":"added"})", "missing field `old`"},
      {R"({"table":"t","row_id":5,"at":"x","by":"y","old":{"type":"null"},"new":{"type":"null"},"kind":"moved"})",
       "unknown variant `moved`, expected one of `added`, `changed`, `deleted`, `restored`"},
      {R"(["t",5,null,null,"x","y",null,{"type":"null"},{"type":"null"}])",
       "invalid length 9, expected struct HistoryEntry with 10 elements"},
  });
  EXPECT_TRUE(json::from_text<HistoryEntry>(
      R"({"table":"t","row_id":5,"at":"x","by":"y","old":{"type":"null"},"new":{"type":"null"},"kind":"added"})"));
  EXPECT_EQ(content_refusal<ChangeKind>("4"), "invalid value: integer `4`, expected variant index 0 <= i < 4");
}

TEST(ReadAnswers, RoundTripEveryPayload) {
  expect_round_trip(Located{0}, R"({"position":0})");
  expect_round_trip(Located{}, R"({"position":null})");
  EXPECT_EQ(json::from_text<Located>("{}"), Located{});
  expect_round_trip(Filled{0}, R"({"changed":0})");
  expect_round_trip(Exported{10}, R"({"records":10})");
  expect_round_trip(CsvText{"\xEF\xBB\xBFName\r\n", 0}, "{\"text\":\"\xEF\xBB\xBFName\\r\\n\",\"records\":0}");
  expect_round_trip(Records{{"f1"}, {Row{5, 0, {Value::integer(1)}, {}}}},
                    json::to_text(Records{{"f1"}, {Row{5, 0, {Value::integer(1)}, {}}}}));
  expect_refusals<Filled>({{R"({"changed":-1})", "invalid value: integer `-1`, expected u64"},
                           {R"({"changed":2.5})", "invalid type: floating point `2.5`, expected u64"},
                           {R"({})", "missing field `changed`"}});
  expect_refusals<Records>({{R"({"columns":[1],"rows":[]})", "invalid type: integer `1`, expected a string"}});
}

}  // namespace data_records_test
}  // namespace velk::core::data
