// Damaged documents never crash a reader, on any road, and whatever reads is written stably.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/design/app.hpp"
#include "core/design/design_args.hpp"
#include "core/design/form_shape.hpp"
#include "core/schema/rules/choice_list.hpp"
#include "core/find/find_args.hpp"
#include "core/find/saved_find.hpp"
#include "core/json/roads_testing.hpp"
#include "core/macro/macro_args.hpp"
#include "core/query/query_args.hpp"
#include "core/query/query_run.hpp"
#include "core/relate/relate_args.hpp"
#include "core/relate/related.hpp"
#include "core/variable/numbering.hpp"
#include "core/variable/variable_args.hpp"

namespace velk::core::design {
namespace design_records_mutation_test {

using namespace json::road_checks;

// A small deterministic generator, so that a failing case can be replayed.
struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  }
};

std::string mutate(std::string text, Lcg& rng) {
  static constexpr char pieces[] = "{}[]\",:0-1.e\\nutlfa ";
  const int edits = 1 + static_cast<int>(rng.next() % 3);
  for (int i = 0; i < edits && !text.empty(); ++i) {
    std::size_t at = rng.next() % text.size();
    switch (rng.next() % 3) {
      case 0: text[at] = pieces[rng.next() % (sizeof pieces - 1)]; break;
      case 1: text.insert(at, 1, pieces[rng.next() % (sizeof pieces - 1)]); break;
      default: text.erase(at, 1); break;
    }
  }
  return text;
}

// Whatever a road accepts, the writer writes, and the text road reads back as the same record.
template <class T>
void check_stable(const std::string& input) {
  for (json::Result<T> r : {via_text<T>(input), via_content<T>(input), via_parsed<T>(input)}) {
    if (!r) continue;
    std::string written = json::to_text(*r);
    EXPECT_EQ(json::byte_count(*r), written.size()) << input;
    json::Result<T> again = via_text<T>(written);
    ASSERT_TRUE(again.has_value()) << input << " -> " << written << ": " << again.error().text();
    EXPECT_EQ(*again, *r) << input;
  }
}

template <class T>
void run(const std::vector<std::string>& seeds, std::uint64_t seed) {
  Lcg rng{seed};
  for (const std::string& s : seeds) {
    check_stable<T>(s);
    for (int i = 0; i < 300; ++i) check_stable<T>(mutate(s, rng));
  }
}

TEST(DesignRecordsMutation, FindsAndQueries) {
  run<find::Find>(
      {R"({"requests":[{"criteria":[{"field":"name","via":"r","variable":"_var_x","variable_test":{"test":"between","value":{"from":{"type":"integer","value":1},"to":{"type":"null"}}},"test":"is","value":{"type":"text","value":"a"}}],"omit":true}]})",
       R"([[[[{"value":"x","test":"contains","field":"f"}],false]]])"},
      1);
  run<find::SavedFind>({R"({"name":"n","find":{},"created_at":"c"})"}, 2);
  run<find::FindUsage>({R"({"reports":["a"],"forms":[],"macros":["m"]})"}, 3);
  run<find::SaveFindArgs>({R"({"table":"t","name":"n","find":{"requests":[{}]},"rename_from":null})"}, 4);
  run<query::SavedQuery>(
      {R"({"name":"n","query":{"table":"t","group_by":["g"],"summaries":[{"field":"f","summary":"sum","label":null,"shade":"grey"}],"find":{},"sort":[{"field":"f","descending":true}]},"created_at":"a","updated_at":"b"})"},
      5);
  run<query::QueryRun>(
      {R"({"columns":[{"label":"L","field_type":{"kind":"decimal","scale":2},"summary":"average","shown":{"separator":false,"date":"month_year"}}],"rows":[[{"type":"integer","value":"-9007199254740993"}]],"truncated":true})"},
      6);
  run<relate::Related>(
      {R"({"name":"n","from":{"table":"a","fields":["x"]},"to":["b",["y"]],"from_table_name":"A","to_table_name":"B","from_field_names":["X"],"to_field_names":["Y"],"to_many":"one","from_many":{"several":null}})"},
      7);
  run<relate::DeleteRelationshipArgs>({R"({"name":"n","take_dependants":true})"}, 8);
}

TEST(DesignRecordsMutation, FormsGridsStylesApps) {
  run<Form>(
      {R"({"name":"Card","width":120,"items":[{"item":"field","field":"f","at":[1,2,3,4],"label":"L","label_at":{"left":null},"style_name":"S","via":"v","read_only":true,"label_width":{"cells":3},"several":true},)"
       R"({"item":"text","text":"t","at":{"x":0,"y":0,"w":1,"h":1},"style":"heading","variable":{"ident":"_var_x","label_width":"fit"}},)"
       R"(["related","r",["a"],[0,0,1,1],{"field":"a","descending":true},true],)"
       R"({"item":"button","label":"b","at":[0,0,1,1],"steps":[{"step":"only_if","when":"x","variable_step":["open_table","T",null,"F","A"]},{"step":"go_to_record","which":{"new":null}}]}],"when_opened":"M","when_new":null})"},
      9);
  run<SaveGridArgs>(
      {R"({"table":"t","grid":{"name":"g","columns":[{"field":"f","width":10},["h"]]},"rename_from":"old"})"}, 10);
  run<SaveStyleArgs>({R"({"style":["B",12,true,false,"right","#1d4ed8"],"rename_from":null})"}, 11);
  run<std::vector<App>>({R"([{"name":"S","tables":["a","b"]},["T",[]]])"}, 12);
  run<ListFrom>(
      {R"({"table":"c","field":"n","when":["k",{"type":"boolean","value":true}],"order_by":"o","only":true})"}, 13);
}

TEST(DesignRecordsMutation, VariablesMacrosAndProbes) {
  run<variable::SaveVariableArgs>(
      {R"({"table":"t","ident":"_var_x","name":"x","field_type":{"kind":"text","max_len":20},"starts":{"type":"text","value":"a"}})"},
      14);
  run<variable::VariableUsage>({R"({"forms":["f"],"buttons":[{"form":"f","label":"l"}],"macros":[],"finds":["q"]})"},
                               15);
  run<variable::CheckNumberingArgs>(
      {R"({"table":"t","field":"f","counts":{"start":1,"step":2,"letters":"C","digits":3,"next":null}})"}, 16);
  run<variable::NumberingCheck>(
      {R"({"next":{"type":"text","value":"C001"},"empty":2,"last":{"type":"text","value":"C003"},"repeats":0})"}, 17);
  run<SaveMacroArgs>(
      {R"({"table":"t","macro":{"name":"M","steps":[{"step":"sort_by","field":"f","descending":true},{"step":"export_records","web_page":{"report":"R","path":"p.html"}},{"step":"run_macro_if","when":"x","then":"A","otherwise":"B"}],"key":"F2"},"rename_from":"N"})"},
      18);
  Lcg rng{19};
  const std::string probe =
      R"({"name":"M","steps":[{"step":"show_form","form":"F","grid":null},["open_table",1,2,3,4]],"key":null})";
  for (int i = 0; i < 500; ++i) {
    std::string text = mutate(probe, rng);
    (void)json::from_text<MacroShape>(text);
    (void)json::from_text<FormShape>(text);
  }
}

}  // namespace design_records_mutation_test
}  // namespace velk::core::design

namespace velk::core::design {
namespace design_records_mutation_test {

// Made a parsed value (what the page sends), a record reads back the same.
template <class T>
void expect_parsed_round_trip(const T& value) {
  json::Result<json::Content> parsed = json::to_parsed_value(value);
  ASSERT_TRUE(parsed.has_value());
  json::Result<T> back = json::from_parsed_value<T>(*parsed);
  ASSERT_TRUE(back.has_value()) << json::content_text(*parsed) << ": " << back.error().text();
  EXPECT_EQ(*back, value);
}

TEST(DesignRecordsParsed, MadeAParsedValueAndReadBack) {
  find::Criterion c;
  c.field = "f";
  c.via = "r";
  c.variable_test = find::test::Contains{"x"};
  c.test = find::test::Between{Value::integer(1), Value::text("z")};
  expect_parsed_round_trip(find::SaveFindArgs{"t", "n", find::Find{{find::FindRequest{{c}, true}}}, std::nullopt});
  expect_parsed_round_trip(
      relate::Related{relate::Relationship{"n", relate::Side{"a", {"x"}}, relate::Side{"b", {"y"}}},
                      "A",
                      "B",
                      {"X"},
                      {"Y"},
                      relate::Several::several,
                      relate::Several::one});
  Form f{"Card",
         50,
         {item::Field{"f", Rect{1, 2, 3, 4}, {}, LabelAt::left, {}, {}, false, label_width::Cells{7}, true},
          item::Button{"b", Rect{}, {step::OnlyIf{"x", Step(step::ShowForm{{}, "g"})}}}}};
  expect_parsed_round_trip(SaveFormArgs{"t", f, "old"});
  json::Result<json::Content> parsed = json::to_parsed_value(f);
  ASSERT_TRUE(parsed.has_value());
  // A parsed value keeps its keys in byte order, so its text does too.
  const json::Content* items = json::member_of(*parsed, "items");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(
      json::content_text(std::get<json::Content::Seq>(items->node).at(0)),
      R"({"at":{"h":4,"w":3,"x":1,"y":2},"field":"f","item":"field","label":null,"label_at":"left","label_width":{"cells":7},"read_only":false,"several":true,"style_name":null,"via":null})");
  expect_parsed_round_trip(variable::SaveVariableArgs{"t", {}, "n", field_type::Integer{}, Value::integer(-3)});
  expect_parsed_round_trip(query::QueryRun{
      {query::QueryColumn{"L", field_type::Integer{}, report::Summary::sum, Shown{false, DateShown::day}}},
      {{Value::number(0.5)}},
      false});
}

}  // namespace design_records_mutation_test
}  // namespace velk::core::design
