// Answers as JSON: every carried kind round-trips, and a desk's reader refuses what the Parts list.
#include "core/protocol/response_json.hpp"

#include <gtest/gtest.h>

#include "core/protocol/command_json.hpp"
#include "core/protocol/roads_test_support.hpp"

namespace velk::core {
namespace {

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
  v.push_back(Response::make<K::database>({"Shop", 19, 4, {}, "db-1", true}));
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

TEST(ResponseJson, EveryCarriedKindRoundTrips) {
  std::vector<bool> covered(response_kind_count, false);
  for (const Response& r : samples()) {
    covered[static_cast<std::size_t>(r.kind())] = true;
    auto text = response_to_json_text(r);
    ASSERT_TRUE(text);
    EXPECT_EQ(json::byte_count(r), text->size());
    EXPECT_EQ(response_from_text(*text), r) << *text;
    // Data before the name: held, then read by the same rules.
    auto tree = json::to_tree(r);
    std::string sorted = json::tree_to_text(*tree);
    EXPECT_EQ(response_from_text(sorted), r) << sorted;
  }
  for (std::size_t i = 0; i < response_kind_count; ++i) {
    EXPECT_EQ(covered[i], !response_is_pending(ResponseKind(i))) << response_names[i];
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
  EXPECT_EQ(*response_to_json_text(Response::make<K::located>({})), R"({"response":"located","data":{"position":null}})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::user_id>(12)), R"({"response":"user_id","data":12})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::exported>({10})), R"({"response":"exported","data":{"records":10}})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::done>()), R"({"response":"done"})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::tables>({})), R"({"response":"tables","data":[]})");
  EXPECT_EQ(*response_to_json_text(Response::make<K::news>({3, false, {Notice{notice::SchemaChanged{}}}})),
            R"({"response":"news","data":{"high":3,"start_over":false,"notices":[{"notice":"schema_changed"}]}})");
  EXPECT_FALSE(response_to_json_text(Response::make<K::form>()));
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
      {R"({"response":"user_id","data":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"response":"tables","data":[{"ident":"t"}]})", "missing field `display_name`"},
      {R"({"response":"form","data":{}})", pending_data_text(ResponseKind::form)},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c[0]), c[1]) << c[0];
  // A pong carries its token byte for byte.
  auto pong = Response::make<ResponseKind::pong>({"q\"\\\x1f"});
  EXPECT_EQ(response_from_text(*response_to_json_text(pong)), pong);
}

}  // namespace
}  // namespace velk::core
