// Forms, saved forms and the records naming a form, on every road, with the refusals.
#include "core/design/form.hpp"
#include "core/design/form_usage.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::design {
namespace form_test {

using namespace json::road_checks;

TEST(FormJson, RoundTrips) {
  expect_round_trip(Form{"Card"}, R"({"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null})");
  expect_round_trip(
      Form{"q\"\\", 0, {item::Box{Rect{1, 2, 3, 4}}}, "", "New"},
      R"({"name":"q\"\\","width":0,"items":[{"item":"box","at":{"x":1,"y":2,"w":3,"h":4}}],"when_opened":"","when_new":"New"})");
  expect_round_trip(Form{"é", 65535}, R"({"name":"é","width":65535,"items":[],"when_opened":null,"when_new":null})");
  expect_round_trip(
      SavedForm{Form{"Card"}, "2026-08-24 17:02:11", ""},
      R"({"form":{"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null},"created_at":"2026-08-24 17:02:11","updated_at":""})");
  expect_round_trip(std::vector<SavedForm>{}, "[]");
  expect_round_trip(FormOnTable{"Card", "Customers"}, R"({"form":"Card","table":"Customers"})");
  expect_round_trip(ButtonUse{"Card", ""}, R"({"form":"Card","label":""})");
}

TEST(FormJson, WritingTwiceGivesTheSameBytes) {
  Form f{"Card", 120, {item::Field{"name", Rect{0, 0, 20, 3}}, item::Text{"Hi", Rect{}, TextStyle::heading, "Big"}}};
  EXPECT_EQ(json::to_text(f), json::to_text(f));
  // A style is found in stored forms by this exact piece of text.
  EXPECT_NE(json::to_text(f).find(R"("style_name":"Big")"), std::string::npos);
}

TEST(FormJson, ReadsLenientForms) {
  constexpr std::string_view card = R"({"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null})";
  expect_reads_as<Form>(R"({"name":"Card"})", card);
  expect_reads_as<Form>(R"(["Card"])", card);
  expect_reads_as<Form>(R"({"when_new":null,"items":[],"name":"Card"})", card);
  expect_reads_as<Form>(R"({"name":"Card","when_opened":null,"extra":{"a":[1,{"b":[]}]}})", card);
  expect_reads_as<Form>(R"(["Card",96,[],null,null])", card);
  expect_reads_as<Form>("{\"name\":\"Card\"} \t\r\n", card);
  expect_reads_as<SavedForm>(
      R"([["Card"],"a","b"])",
      R"({"form":{"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null},"created_at":"a","updated_at":"b"})");
  expect_reads_as<SavedForm>(
      R"({"updated_at":"b","id":7,"created_at":"a","form":{"name":"Card"}})",
      R"({"form":{"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null},"created_at":"a","updated_at":"b"})");
  expect_reads_as<ButtonUse>(R"({"label":"Go","form":"Card","x":[]})", R"({"form":"Card","label":"Go"})");
  expect_reads_as<ButtonUse>(R"(["Card","Go"])", R"({"form":"Card","label":"Go"})");
}

TEST(FormJson, Refusals) {
  struct Case {
    std::string_view input, message;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected struct Form"},
      {"[]", "invalid length 0, expected struct Form with 5 elements"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":"C","width":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"name":"C","width":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"name":"C","width":96.5})", "invalid type: floating point `96.5`, expected u16"},
      {R"({"name":"C","width":96.0})", "invalid type: floating point `96.0`, expected u16"},
      {R"({"name":"C","width":"96"})", "invalid type: string \"96\", expected u16"},
      {R"({"name":"C","width":null})", "invalid type: null, expected u16"},
      {R"({"name":"C","items":{}})", "invalid type: map, expected a sequence"},
      {R"({"name":"C","items":null})", "invalid type: null, expected a sequence"},
      {R"({"name":"C","items":[{"item":"box"}]})", "missing field `at`"},
      {R"({"name":"C","when_opened":1})", "invalid type: integer `1`, expected a string"},
      {R"({"name":"C","name":"C"})", "duplicate field `name`"},
      {R"({"name":"C","when_new":null,"when_new":null})", "duplicate field `when_new`"},
      {R"({"width":9})", "missing field `name`"},
  };
  for (const Case& c : cases) expect_refused<Form>(c.input, c.message);

  // Over-long arrays are told apart by road; a stored definition may be followed by white space only.
  EXPECT_EQ(refusal(via_text<Form>(R"(["C",96,[],null,null,1])")), "trailing characters");
  EXPECT_EQ(refusal(via_text<Form>(R"(["C",96,[],null,null,])")), "trailing comma");
  EXPECT_EQ(refusal(via_content<Form>(R"(["C",96,[],null,null,1])")),
            "invalid length 6, expected 5 elements in sequence");
  EXPECT_EQ(refusal(via_text<Form>(R"({"name":"C"}x)")), "trailing characters");

  expect_refused<SavedForm>(R"({"form":{"name":"C"},"created_at":"a"})", "missing field `updated_at`");
  expect_refused<SavedForm>(R"({"form":{"name":"C"},"created_at":"a","created_at":"a"})",
                            "duplicate field `created_at`");
  expect_refused<SavedForm>(R"({"form":{"name":"C"},"created_at":5,"updated_at":"b"})",
                            "invalid type: integer `5`, expected a string");
  expect_refused<SavedForm>(R"([{"name":"C"},"a"])", "invalid length 2, expected struct SavedForm with 3 elements");
  expect_refused<std::vector<SavedForm>>("null", "invalid type: null, expected a sequence");
  expect_refused<std::vector<SavedForm>>(R"([{"form":{"name":"C"},"created_at":"a","updated_at":"b"},{}])",
                                         "missing field `form`");
  expect_refused<FormOnTable>(R"({"form":"C"})", "missing field `table`");
  expect_refused<FormOnTable>(R"(["C"])", "invalid length 1, expected struct FormOnTable with 2 elements");
  expect_refused<ButtonUse>(R"(["C"])", "invalid length 1, expected struct ButtonUse with 2 elements");
  EXPECT_EQ(refusal(via_content<ButtonUse>(R"(["C","L","x"])")), "invalid length 3, expected 2 elements in sequence");
}

TEST(FormJson, ErrorsFromTextCarryThePosition) {
  json::Result<Form> r = via_text<Form>("{\n  \"name\": \"C\",\n  \"width\": 70000\n}");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "invalid value: integer `70000`, expected u16 at line 3 column 16");
}

}  // namespace form_test
}  // namespace velk::core::design
