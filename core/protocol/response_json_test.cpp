// Answers as JSON: every carried kind round-trips, and a desk's reader refuses an answer with a member
// missing, repeated or of the wrong type, an unknown kind or a number out of range, saying which.
#include "core/protocol/response_json.hpp"

#include <gtest/gtest.h>

#include "core/json/parsed_value.hpp"

#include "core/protocol/command_json.hpp"
#include "core/protocol/protocol_roads_testing.hpp"

namespace velk::core::protocol {
namespace response_json_test {

using testing::without_position;

std::string read_error(std::string_view text) {
  auto r = response_from_text(text);
  return r ? "(read)" : without_position(r.error().text());
}

std::vector<Response> samples() {
  using K = ResponseKind;
  TableDef table;
  table.ident = "t1";
  table.display_name = "Clients";
  FieldUsage usage;
  usage.relationships = {"r"};
  TypeChange change;
  change.field = "Qty";
  change.from = field_type::Integer{};
  change.to = field_type::Memo{};
  std::vector<Response> v;
  v.push_back(Response::make<K::pong>({"a\"b\\c"}));
  v.push_back(Response::make<K::database>({"Shop", 19, 4, {}, "db-1", true, std::nullopt, std::nullopt}));
  v.push_back(Response::make<K::tables>({TableSummary{"t1", "Clients", 3, {}}}));
  v.push_back(Response::make<K::table>(table));
  v.push_back(Response::make<K::rows>({{"f"}, {Row{1, 0, {Value::integer(2)}, {}}}, 0, 1, 1}));
  v.push_back(Response::make<K::ids>({3, 7, -1}));
  v.push_back(Response::make<K::records>({{"f"}, {}}));
  v.push_back(Response::make<K::located>({std::nullopt}));
  v.push_back(Response::make<K::committed>({{5}, 1, 0}));
  v.push_back(Response::make<K::filled>({0}));
  v.push_back(Response::make<K::usage>(usage));
  v.push_back(Response::make<K::choices>({Value::text("a"), Value()}));
  v.push_back(Response::make<K::conversion>(change));
  v.push_back(Response::make<K::formula>({field_type::Boolean{}, "yes or no", {"f"}, {}}));
  v.push_back(Response::make<K::user_id>(12));
  v.push_back(Response::make<K::lock>({true, "Ann"}));
  v.push_back(Response::make<K::grid_deleted>({2}));
  v.push_back(Response::make<K::exported>({10}));
  v.push_back(Response::make<K::csv_text>({"a,b\r\n", 0}));
  v.push_back(Response::make<K::news>({9, false, {Notice{notice::RowChanged{"t", 42}}}}));
  v.push_back(Response::make<K::maintenance>({true, "Ann", {"Bob"}}));
  v.push_back(Response::make<K::history>({}));
  v.push_back(Response::make<K::done>());
  return v;
}

// One example document for each kind whose data is a design, people or mail record; `written`
// is the compact form when it differs from the document.
struct Example {
  std::string_view kind;
  std::string_view text;
  std::string_view written = {};
};

#define VELK_FIND \
  R"({"requests":[{"criteria":[{"field":"_id","test":"more_than","value":{"type":"integer","value":3}}],"omit":false}]})"
#define VELK_FORM R"({"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null})"
#define VELK_STYLE R"({"name":"B","size_pt":9,"bold":true,"italic":false,"align":"left","color":"#000000"})"
#define VELK_REPORT                                                                                          \
  R"({"name":"R","table":"t","title":null,"page":{"paper":"a4","orientation":"portrait","margin_mm":15.0},)" \
  R"("layout":{"layout":"list","columns":[],"group_by":null,"totals":[]},"records":{"records":"all"},)"      \
  R"("found_set":false,"every_record":false,"sort":[],"parameters":[],"text_pt":null,"web_template":null})"

const Example examples[] = {
    {"numbering",
     R"({"response":"numbering","data":{"next":{"type":"text","value":"INV-0001"},"empty":3,"last":null,"repeats":0}})"},
    {"numbered",
     R"({"response":"numbered","data":{"count":2,"first":{"type":"integer","value":1},"last":{"type":"integer","value":2}}})"},
    {"find_usage", R"({"response":"find_usage","data":{"reports":["R"],"forms":[],"macros":["M"]}})"},
    {"query_usage", R"({"response":"query_usage","data":{"forms":[{"form":"Card","table":"Customers"}]}})"},
    {"users",
     R"({"response":"users","data":[{"id":1,"login":"ann","display_name":"Ann","is_active":true,"is_admin":false,"role":"Clerk"}]})",
     ""},
    {"roles", R"({"response":"roles","data":[{"id":1,"name":"Clerk","is_admin":false}]})"},
    {"role",
     R"({"response":"role","data":{"role":{"id":2,"name":"Clerk","is_admin":false},"grants":[{"table":"t","display_name":"Orders",)"
     R"("permissions":{"read":true,"create":true,"update":true,"delete":false},"filter":"paid = no","field_access":{"price":"hidden"}}]}})"},
    {"devices",
     R"({"response":"devices","data":[{"id":2,"name":"Desk","paired_at":"2026-01-01 00:00:00","last_seen":null,"revoked":false}]})"},
    {"finds",
     R"({"response":"finds","data":[{"name":"Late","find":)" VELK_FIND R"(,"created_at":"2026-08-24 17:02:11"}]})"},
    {"forms", R"({"response":"forms","data":[{"form":)" VELK_FORM R"(,"created_at":"a","updated_at":"b"}]})"},
    {"form", R"({"response":"form","data":)" VELK_FORM R"(})"},
    {"grids", R"({"response":"grids","data":[{"grid":{"name":"g","columns":[]},"created_at":"a","updated_at":"b"}]})"},
    {"grid", R"({"response":"grid","data":{"name":"g","columns":[{"field":"city","width":120}]}})"},
    {"variables", R"({"response":"variables","data":[]})"},
    {"variable",
     R"({"response":"variable","data":{"ident":"_var_rate","name":"Rate","field_type":{"kind":"integer"}}})"},
    {"variable_usage",
     R"({"response":"variable_usage","data":{"forms":["Card"],"buttons":[],"macros":[],"finds":["Late"]}})"},
    {"macros",
     R"({"response":"macros","data":[{"macro":{"name":"M","steps":[],"key":null},"created_at":"2026-08-24 17:02:11","updated_at":"2026-08-24 17:02:11"}]})"},
    {"macro",
     R"({"response":"macro","data":{"name":"M","steps":[{"step":"show_all"},{"step":"run_macro","name":"B"}],"key":"F11"}})"},
    {"macro_usage", R"({"response":"macro_usage","data":{"forms":["Card"],"macros":[]}})"},
    {"relationships", R"({"response":"relationships","data":[]})"},
    {"relationship",
     R"({"response":"relationship","data":{"name":"Orders","from":{"table":"people","fields":["_id"]},"to":{"table":"orders","fields":["person"]},)"
     R"("from_table_name":"People","to_table_name":"Orders","from_field_names":["Id"],"to_field_names":["Person"],)"
     R"("to_many":"several","from_many":"one"}})"},
    {"apps", R"({"response":"apps","data":[{"name":"Shop","tables":["t1"]},{"name":"Books","tables":[]}]})"},
    {"reports", R"({"response":"reports","data":[]})"},
    {"styles", R"({"response":"styles","data":[{"style":)" VELK_STYLE R"(,"created_at":"a","updated_at":"b"}]})"},
    {"tabulated",
     R"({"response":"tabulated","data":{"columns":[{"label":"City","field_type":{"kind":"integer"},"summary":null}],"rows":[[{"type":"integer","value":3}]],"truncated":false}})"},
    {"pins", R"({"response":"pins","data":{"reports":["R"],"queries":[]}})"},
    {"queries",
     R"({"response":"queries","data":[{"name":"Q","query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]},"created_at":"a","updated_at":"b"}]})"},
    {"style", R"({"response":"style","data":)" VELK_STYLE R"(})"},
    {"report", R"({"response":"report","data":)" VELK_REPORT R"(})"},
    {"ran", R"({"response":"ran","data":{"report":)" VELK_REPORT
            R"(,"columns":[],"column_fields":[],"groups":[],"total_rows":0,"listed_rows":0,)"
            R"("totals":[],"crosstab":null,"chart":null,"answers":[]}})"},
    {"sign_ins",
     R"({"response":"sign_ins","data":{"entries":[{"at":"2026-01-01 10:00:00","login":"ann","user_id":1,"person":"Ann","device_id":null,)"
     R"("device_name":null,"outcome":"ok","address":"192.168.1.7"}],"more":false}})"},
    {"message_tables", R"({"response":"message_tables","data":{"tables":[],"may_set_up":true}})"},
    {"messages_read",
     R"({"response":"messages_read","data":[{"name":"a.eml","subject":"Hi","from":"ann@example.org","goes_on":[{"id":4,"label":"Ann"}],"already_on":[]}]})"},
    {"original", R"({"response":"original","data":{"name":"a.eml","bytes":"Zm9v"}})"},
};

#undef VELK_FIND
#undef VELK_FORM
#undef VELK_STYLE
#undef VELK_REPORT

// An answer read back from its wire text and from its sorted value (data before the name).
void expect_round_trips(const Response& r) {
  auto text = response_to_json_text(r);
  ASSERT_TRUE(text);
  EXPECT_EQ(json::byte_count(r), text->size());
  EXPECT_EQ(response_from_text(*text), r) << *text;
  auto value = json::to_parsed_value(r);
  std::string sorted = json::content_text(*value);
  EXPECT_EQ(response_from_text(sorted), r) << sorted;
}

TEST(ResponseJson, TheSamplesRoundTrip) {
  for (const Response& r : samples()) expect_round_trips(r);
}

// Every kind of answer, a new one included, with the record it starts with.
TEST(ResponseJson, EveryKindRoundTripsFromItsEmptyRecord) {
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (expect_round_trips(Response::make<static_cast<ResponseKind>(K)>()), ...);
  }(std::make_index_sequence<response_kind_count>{});
}

TEST(ResponseJson, EveryExampleDocumentReadsAndWritesBack) {
  for (const Example& e : examples) {
    SCOPED_TRACE(e.text);
    auto r = response_from_text(e.text);
    if (!r) {
      ADD_FAILURE() << r.error().text();
      continue;
    }
    EXPECT_EQ(r->name(), e.kind);
    auto text = response_to_json_text(*r);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, e.written.empty() ? e.text : e.written);
    EXPECT_EQ(json::byte_count(*r), text->size());
    auto value = json::to_parsed_value(*r);
    ASSERT_TRUE(value);
    EXPECT_EQ(response_from_text(json::content_text(*value)), *r);
  }
}

TEST(ResponseJson, KindsByName) {
  EXPECT_EQ(response_kind_from_name("pong"), 0u);
  EXPECT_EQ(response_kind_from_name("done"), 56u);
  EXPECT_EQ(response_kind_from_name("Done"), json::no_name);
  EXPECT_EQ(command_kind_from_name("read_original"), 108u);
  EXPECT_EQ(command_kind_from_name("pin"), json::no_name);
}

TEST(ResponseJson, WrittenForms) {
  using K = ResponseKind;
  EXPECT_EQ(*response_to_json_text(Response::make<K::ids>({3, 7})), R"({"response":"ids","data":[3,7]})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::located>({})),
            R"({"response":"located","data":{"position":null}})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::user_id>(12)), R"({"response":"user_id","data":12})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::exported>({10})),
            R"({"response":"exported","data":{"records":10}})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::done>()), R"({"response":"done"})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::tables>({})), R"({"response":"tables","data":[]})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::news>({3, false, {Notice{notice::SchemaChanged{}}}})),
            R"({"response":"news","data":{"high":3,"start_over":false,"notices":[{"notice":"schema_changed"}]}})");
}

TEST(ResponseJson, ReadingAnswers) {
  using K = ResponseKind;
  struct Case {
    std::string text;
    Response response;
  };
  const Case cases[] = {
      {R"({"response":"done"})", Response::make<K::done>()},
      {R"({"response":"done","data":null})", Response::make<K::done>()},
      {R"(["done",null])", Response::make<K::done>()},
      {R"({"data":[3,7],"response":"ids","note":"x"})", Response::make<K::ids>({3, 7})},
      {R"({"response":"located","data":{}})", Response::make<K::located>({})},
      {R"({"response":"located","data":{"position":null}})", Response::make<K::located>({})},
      {R"({"response":"filled","data":{"changed":0}})", Response::make<K::filled>({0})},
      {R"({"response":{"user_id":null},"data":4})", Response::make<K::user_id>(4)},
  };
  for (const Case& c : cases) EXPECT_EQ(response_from_text(c.text), c.response) << c.text;
}

TEST(ResponseJson, Refusals) {
  std::string names = "one of ";
  for (std::size_t i = 0; i < response_kind_count; ++i) {
    names += (i > 0 ? ", `" : "`") + std::string(response_names[i]) + "`";
  }
  const std::string cases[][2] = {
      {R"({"response":"done","data":{}})", "invalid type: map, expected unit variant Response::Done"},
      {R"({"response":"ids"})", "missing field `data`"},
      {R"({"data":[]})", "missing field `response`"},
      {R"({"response":"Tables","data":[]})", "unknown variant `Tables`, expected " + names},
      {R"({"response":"ids","data":[1],"data":[2]})", "duplicate field `data`"},
      {R"({"response":"ids","response":"ids","data":[1]})", "duplicate field `response`"},
      {R"(["done"])", "invalid length 1, expected adjacently tagged enum Response"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Response"},
      {R"({"response":"located","data":[4]})", "invalid type: sequence, expected struct variant Response::Located"},
      {R"({"response":"pong","data":{}})", "missing field `token`"},
      {R"({"response":"filled","data":{"changed":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"response":5,"data":[]})", "expected value"},
      {R"({"response":null,"data":[]})", "expected value"},
      {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum Response"},
      {R"({"response":"ids","data":[1.5]})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"response":"user_id","data":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"response":"tables","data":[{"ident":"t"}]})", "missing field `display_name`"},
      {R"({"response":"form","data":{}})", "missing field `name`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c[0]), c[1]) << c[0];
  // A pong carries its token byte for byte.
  auto pong = Response::make<ResponseKind::pong>({"q\"\\\x1f"});
  EXPECT_EQ(response_from_text(*response_to_json_text(pong)), pong);
}

}  // namespace response_json_test
}  // namespace velk::core::protocol
