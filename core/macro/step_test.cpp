// Steps of all 24 kinds are written, counted and read back on every road, with the refusals.
#include "core/macro/step.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::macro {
namespace step_test {

using namespace json::road_checks;
using namespace step;

struct Written {
  Step step;
  std::string_view text;
};

TEST(StepJson, EveryKindRoundTrips) {
  const Written cases[] = {
      {ShowForm{}, R"({"step":"show_form","form":null,"grid":null})"},
      {ShowForm{"Main", "Wide"}, R"({"step":"show_form","form":"Main","grid":"Wide"})"},
      {ShowForm{std::nullopt, "Customers"}, R"({"step":"show_form","form":null,"grid":"Customers"})"},
      {GoToRecord{GoTo::new_record}, R"({"step":"go_to_record","which":"new"})"},
      {GoToRecord{GoTo::previous}, R"({"step":"go_to_record","which":"previous"})"},
      {RunFind{"Late"}, R"({"step":"run_find","name":"Late"})"},
      {ShowAll{}, R"({"step":"show_all"})"},
      {SortBy{"city", true}, R"({"step":"sort_by","field":"city","descending":true})"},
      {SortBy{"Price", false}, R"({"step":"sort_by","field":"Price","descending":false})"},
      {PreviewReport{"Sales"}, R"({"step":"preview_report","name":"Sales"})"},
      {SetField{"_var_n", "n + 1"}, R"({"step":"set_field","field":"_var_n","formula":"n + 1"})"},
      {OpenLink{"url"}, R"({"step":"open_link","formula":"url"})"},
      {DeleteRecord{}, R"({"step":"delete_record"})"},
      {ExportRecords{}, R"({"step":"export_records","web_page":null})"},
      {ExportRecords{WebPageExport{"Sales", "C:\\out\\s.html"}},
       R"({"step":"export_records","web_page":{"report":"Sales","path":"C:\\out\\s.html"}})"},
      {OnlyIf{"A > 1", {}}, R"({"step":"only_if","when":"A > 1"})"},
      {OnlyIf{"A > 1", Step(ShowAll{})}, R"({"step":"only_if","when":"A > 1","variable_step":{"step":"show_all"}})"},
      {OnlyIf{"x", Step(OnlyIf{"y", Step(SaveRecord{})})},
       R"({"step":"only_if","when":"x","variable_step":{"step":"only_if","when":"y","variable_step":{"step":"save_record"}}})"},
      {FillField{"f", "1"}, R"({"step":"fill_field","field":"f","formula":"1"})"},
      {RunMacro{""}, R"({"step":"run_macro","name":""})"},
      {SaveRecord{}, R"({"step":"save_record"})"},
      {ShowRelated{"Orders", {}}, R"({"step":"show_related","relationship":"Orders","form":null})"},
      {ShowRelated{"Orders", "List"}, R"({"step":"show_related","relationship":"Orders","form":"List"})"},
      {PrintReport{"Sales"}, R"({"step":"print_report","name":"Sales"})"},
      {ShowMessage{"\"Hi\"\n"}, R"({"step":"show_message","formula":"\"Hi\"\n"})"},
      {ShowMessage{"\x01"}, R"({"step":"show_message","formula":"\u0001"})"},
      {GoToField{"é"}, R"({"step":"go_to_field","field":"é"})"},
      {OpenSummary{"Totals"}, R"({"step":"open_summary","name":"Totals"})"},
      {DuplicateRecord{}, R"({"step":"duplicate_record"})"},
      {RunMacroIf{"x", "A", {}}, R"({"step":"run_macro_if","when":"x","then":"A","otherwise":null})"},
      {RunMacroIf{"x", "A", "B"}, R"({"step":"run_macro_if","when":"x","then":"A","otherwise":"B"})"},
      {ForEachRecord{"Each"}, R"({"step":"for_each_record","name":"Each"})"},
      {FindAgain{}, R"({"step":"find_again"})"},
      {OpenTable{"Orders", {}, {}, {}}, R"({"step":"open_table","table":"Orders","form":null,"find":null,"app":null})"},
      {OpenTable{"Orders", "F", "Late", "Contacts"},
       R"({"step":"open_table","table":"Orders","form":"F","find":"Late","app":"Contacts"})"},
  };
  for (const Written& c : cases) expect_round_trip(c.step, c.text);
}

TEST(StepJson, WorkedSizes) {
  EXPECT_EQ(json::byte_count(Step(ShowAll{})), 19u);
  EXPECT_EQ(json::byte_count(Step(ShowForm{})), 44u);
  EXPECT_EQ(json::byte_count(Step(ShowForm{"Main", "Wide"})), 48u);
  EXPECT_EQ(json::byte_count(Step(ExportRecords{WebPageExport{"Sales", "C:\\out\\s.html"}})), 80u);
  EXPECT_EQ(json::byte_count(Step(ShowMessage{"\"Hi\"\n"})), 44u);
  EXPECT_EQ(json::byte_count(Step(ShowMessage{"\x01"})), 42u);
  EXPECT_EQ(json::byte_count(std::vector<Step>{ShowAll{}, SaveRecord{}}), 44u);
  EXPECT_EQ(json::byte_count(std::vector<Step>{}), 2u);
}

TEST(StepJson, ReadsLenientForms) {
  struct Case {
    std::string_view input, written;
  };
  const Case cases[] = {
      {R"({"step":"show_all","name":"x","form":[1,{}]})", R"({"step":"show_all"})"},
      {R"({"step":"save_record","anything":1,"anything":2})", R"({"step":"save_record"})"},
      {R"({"name":"A","step":"run_find"})", R"({"step":"run_find","name":"A"})"},
      {R"({"step":"run_find","name":"A","note":[1,{"x":2}],"formula":7})", R"({"step":"run_find","name":"A"})"},
      {R"({"step":"show_form","form":null,"grid":null})", R"({"step":"show_form","form":null,"grid":null})"},
      {R"(["show_form"])", R"({"step":"show_form","form":null,"grid":null})"},
      {R"({"step":"sort_by","field":"Price"})", R"({"step":"sort_by","field":"Price","descending":false})"},
      {R"(["sort_by","Price"])", R"({"step":"sort_by","field":"Price","descending":false})"},
      {R"(["open_table","Orders"])", R"({"step":"open_table","table":"Orders","form":null,"find":null,"app":null})"},
      {R"({"step":"open_table","table":"T","form":null,"find":null,"app":null})",
       R"({"step":"open_table","table":"T","form":null,"find":null,"app":null})"},
      {R"({"step":"export_records","web_page":null})", R"({"step":"export_records","web_page":null})"},
      {R"({"step":"export_records"})", R"({"step":"export_records","web_page":null})"},
      {R"({"step":"only_if","when":"x","variable_step":null})", R"({"step":"only_if","when":"x"})"},
      {R"({"step":"run_macro_if","when":"x","then":"A","otherwise":null})",
       R"({"step":"run_macro_if","when":"x","then":"A","otherwise":null})"},
      {R"({"step":"go_to_record","which":{"next":null}})", R"({"step":"go_to_record","which":"next"})"},
      {R"({"step":"go_to_record","which":{"next":{}}})", R"({"step":"go_to_record","which":"next"})"},
      {R"({"step":"go_to_field","field":"f","name":"n"})", R"({"step":"go_to_field","field":"f"})"},
  };
  for (const Case& c : cases) expect_reads_as<Step>(c.input, c.written);
}

constexpr std::string_view kKinds =
    "expected one of `show_form`, `go_to_record`, `run_find`, `show_all`, `sort_by`, `preview_report`, "
    "`set_field`, `open_link`, `delete_record`, `export_records`, `only_if`, `fill_field`, `run_macro`, "
    "`save_record`, `show_related`, `print_report`, `show_message`, `go_to_field`, `open_summary`, "
    "`duplicate_record`, `run_macro_if`, `for_each_record`, `find_again`, `open_table`";

TEST(StepJson, Refusals) {
  struct Case {
    std::string_view input, message;
  };
  const std::string unknown_show_all = "unknown variant `Show_All`, " + std::string(kKinds);
  const std::string unknown_blank = "unknown variant `show_all `, " + std::string(kKinds);
  const Case cases[] = {
      {"7", "invalid type: integer `7`, expected internally tagged enum Step"},
      {"null", "invalid type: null, expected internally tagged enum Step"},
      {R"("show_all")", "invalid type: string \"show_all\", expected internally tagged enum Step"},
      {"{}", "missing field `step`"},
      {"[]", "missing field `step`"},
      {R"({"step":"show_all","step":"show_all"})", "duplicate field `step`"},
      {R"({"step":"run_find","step":"run_macro","name":"A"})", "duplicate field `step`"},
      {R"({"step":"Show_All"})", unknown_show_all},
      {R"({"step":"show_all "})", unknown_blank},
      {R"({"step":"Show_All","step":"x"})", unknown_show_all},
      {R"({"step":"run_find"})", "missing field `name`"},
      {R"(["run_find"])", "invalid length 0, expected struct variant Step::RunFind with 1 element"},
      {R"(["set_field","f"])", "invalid length 1, expected struct variant Step::SetField with 2 elements"},
      {R"(["sort_by","Price",true,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["save_record",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"step":"run_find","name":"A","name":"B"})", "duplicate field `name`"},
      {R"({"step":"show_form","form":null,"form":"F"})", "duplicate field `form`"},
      {R"({"step":"run_find","name":null})", "invalid type: null, expected a string"},
      {R"({"step":"run_find","name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"step":"sort_by","field":"Price","descending":null})", "invalid type: null, expected a boolean"},
      {R"({"step":"set_field"})", "missing field `field`"},
      {R"({"step":"run_macro_if","otherwise":"B"})", "missing field `when`"},
      {R"({"step":"run_macro_if","when":"x"})", "missing field `then`"},
      {R"({"step":"open_table","form":"F"})", "missing field `table`"},
      {R"({"step":"go_to_record"})", "missing field `which`"},
      {R"({"step":"go_to_record","which":"New"})",
       "unknown variant `New`, expected one of `first`, `previous`, `next`, `last`, `new`"},
      {R"({"step":"go_to_record","which":{}})", "invalid value: map, expected map with a single key"},
      {R"({"step":"go_to_record","which":{"next":null,"last":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"step":"go_to_record","which":{"next":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"step":"go_to_record","which":null})", "invalid type: null, expected string or map"},
      {R"({"step":"go_to_record","which":3})", "invalid type: integer `3`, expected string or map"},
      {R"({"step":"only_if","when":"x","variable_step":{"step":"run_find"}})", "missing field `name`"},
      {R"({"step":"export_records","web_page":{"report":"R"}})", "missing field `path`"},
      {R"({"step":"export_records","web_page":{"report":"R","path":"p","report":"S"}})", "duplicate field `report`"},
      {R"({"step":"export_records","web_page":[]})", "invalid length 0, expected struct WebPageExport with 2 elements"},
  };
  for (const Case& c : cases) expect_refused<Step>(c.input, c.message);
}

TEST(StepJson, KindByPositionOnlyInBufferedContent) {
  // A button's steps are held before they are read: there the kind may be its position.
  EXPECT_EQ(via_content<Step>(R"({"step":3})"), Step(ShowAll{}));
  EXPECT_EQ(refusal(via_content<Step>(R"({"step":24})")),
            "invalid value: integer `24`, expected variant index 0 <= i < 24");
  // A stored macro is read from its text, where only names count.
  json::Result<Step> text = via_text<Step>(R"({"step":3})");
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().text(), "invalid type: integer `3`, expected variant identifier at line 1 column 9");
}

TEST(StepJson, FieldFaultsArePlacedPastTheStep) {
  json::Result<Step> r = via_text<Step>(R"({"step":"run_find"})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "missing field `name` at line 1 column 19");
}

TEST(StepJson, StepListReadsAndFailsWhole) {
  EXPECT_EQ(refusal(via_content<std::vector<Step>>(R"({"step":"show_all"})")),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(refusal(via_content<std::vector<Step>>(R"([{"step":"show_all"},{"step":"run_find"}])")),
            "missing field `name`");
  expect_round_trip(std::vector<Step>{ShowAll{}, SaveRecord{}}, R"([{"step":"show_all"},{"step":"save_record"}])");
}

TEST(StepJson, NestingIsBoundedByTheReader) {
  std::string deep;
  for (int i = 0; i < 130; ++i) deep += R"({"step":"only_if","when":"x","variable_step":)";
  deep += R"({"step":"show_all"})";
  for (int i = 0; i < 130; ++i) deep += "}";
  EXPECT_EQ(refusal(via_text<Step>(deep)), "recursion limit exceeded");
}

// Steps built in code are not bounded by the reader: a chain far deeper than the stack could
// free one call per level still goes quietly.
TEST(StepJson, DeepChainIsFreedWithoutRecursion) {
  Step chain = step::ShowAll{};
  for (int i = 0; i < 1'000'000; ++i) chain = step::OnlyIf{"x", Boxed<Step>(std::move(chain))};
  int depth = 0;
  for (const Step* at = &chain; const auto* only = at->as<step::OnlyIf>(); at = &*only->variable_step) ++depth;
  EXPECT_EQ(depth, 1'000'000);
  chain = step::ShowAll{};
  EXPECT_TRUE(chain.is<step::ShowAll>());
}

}  // namespace step_test
}  // namespace velk::core::macro
