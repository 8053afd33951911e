// Kept finds: the stored form of variable criteria and back, the table check and which variable
// tests fit which fields.
#include "core/find/kept_find.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/find/variable_note.hpp"
#include "core/json/json.hpp"
#include "core/json/parsed_testing.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::find {
namespace kept_find_test {

const std::string shown = "(the variable “Who”: needs Velkora 1.7.4)";

Criterion variable_criterion(core::find::Test t) {
  return Criterion{.field = "name", .variable = "_var_who", .test = std::move(t)};
}
Criterion town_is(std::string town) {
  return Criterion{.field = "town", .test = test::Is{Value::text(std::move(town))}};
}
Criterion note_on(std::string field) {
  return Criterion{.field = std::move(field), .test = test::Is{Value::text(std::string(variable_note_text))}};
}

// The page reads stored finds back with the same table (frontend/src/engine/designs.test.ts).
TEST(KeptFind, SharedCasesReadBackAsThePageReadsThem) {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/finds/variable_finds.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto held = json::content_from_text(text.str());
  ASSERT_TRUE(held) << held.error().text();
  const json::road_checks::Read cases(*held);
  ASSERT_FALSE(cases["cases"].empty());
  for (const json::road_checks::Read& c : cases["cases"].items()) {
    SCOPED_TRACE(c["name"].str());
    auto stored = json::from_text<Find>(c["stored"].text());
    auto working = json::from_text<Find>(c["working"].text());
    ASSERT_TRUE(stored && working);
    EXPECT_EQ(unmask_variable_criteria(*stored), *working);
  }
}

TEST(KeptFind, MaskingKeepsTheRealTestAside) {
  struct Case {
    core::find::Test test;
    std::optional<core::find::Test> variable_test;
  };
  const Case cases[] = {
      {test::Is{Value::null()}, std::nullopt},
      {test::MoreThan{Value::null()}, test::MoreThan{Value::text(shown)}},
      {test::StartsWith{""}, test::StartsWith{shown}},
      {test::Between{Value::integer(1), Value::integer(2)}, test::Between{Value::integer(1), Value::integer(2)}},
  };
  for (const Case& c : cases) {
    Criterion criterion = variable_criterion(c.test);
    mask_variable_criterion(criterion, shown);
    EXPECT_EQ(criterion.test, core::find::Test{test::Is{Value::text(shown)}});
    EXPECT_EQ(criterion.variable_test, c.variable_test);
    EXPECT_EQ(criterion.variable, "_var_who");
  }
}

TEST(KeptFind, PlaceholdersGoWhereAnOlderDeskWouldFindRecords) {
  Find normal_and_omit{
      {FindRequest{{variable_criterion(test::Is{Value::null()})}, false}, FindRequest{{town_is("Leeds")}, true}}};
  Find before = normal_and_omit;
  add_variable_placeholders(normal_and_omit);
  EXPECT_EQ(normal_and_omit, before) << "the only normal request holds the variable";

  Find omit_only{{FindRequest{{variable_criterion(test::Is{Value::null()})}, true}}};
  add_variable_placeholders(omit_only);
  ASSERT_EQ(omit_only.requests.size(), 2u);
  EXPECT_EQ(omit_only.requests[1], (FindRequest{{note_on("name")}, false}));

  Find two{{FindRequest{{variable_criterion(test::Is{Value::null()})}, false}, FindRequest{{town_is("Leeds")}, false}}};
  add_variable_placeholders(two);
  EXPECT_EQ(two.requests[1].criteria.back(), note_on("name"));
  EXPECT_EQ(unmask_variable_criteria(two).requests[1].criteria, std::vector<Criterion>{town_is("Leeds")});

  Find plain{{FindRequest{{town_is("Leeds")}, false}}};
  before = plain;
  add_variable_placeholders(plain);
  EXPECT_EQ(plain, before);
}

TEST(KeptFind, DroppingVariablesKeepsEmptiedRequests) {
  Find f{{FindRequest{{variable_criterion(test::Is{Value::null()})}, false}, FindRequest{{town_is("x")}, true}}};
  Find dropped = drop_variable_criteria(f);
  ASSERT_EQ(dropped.requests.size(), 2u);
  EXPECT_TRUE(dropped.requests[0].criteria.empty());
  EXPECT_EQ(dropped.requests[1], f.requests[1]);
}

TEST(KeptFind, VariableTestsFitByTypeAndTest) {
  const FieldType text = field_type::Text{};
  const FieldType memo = field_type::Memo{};
  const FieldType date = field_type::Date{};
  const FieldType stamp = field_type::Timestamp{};
  const FieldType integer = field_type::Integer{};
  const FieldType number = field_type::Number{};
  const FieldType boolean = field_type::Boolean{};
  struct Case {
    core::find::Test test;
    FieldType field;
    FieldType variable;
    bool allowed;
  };
  const Case cases[] = {
      {test::Is{Value::null()}, stamp, date, true},
      {test::Is{Value::null()}, date, stamp, false},
      {test::Is{Value::null()}, text, memo, true},
      {test::Contains{""}, text, memo, false},
      {test::Contains{""}, memo, text, true},
      {test::Contains{""}, integer, integer, false},
      {test::LessThan{Value::null()}, integer, number, true},
      {test::Is{Value::null()}, boolean, integer, false},
      {test::Between{Value::null(), Value::null()}, integer, integer, false},
      {test::Empty{}, text, text, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(variable_test_allowed(variable_criterion(c.test), c.field, c.variable), c.allowed)
        << test_names[c.test.index()] << " " << c.field.index() << "/" << c.variable.index();
  }
  Criterion through = variable_criterion(test::Is{Value::null()});
  through.via = "Orders";
  EXPECT_FALSE(variable_test_allowed(through, text, text));
}

TEST(KeptFind, TableCheckRefusesRelationshipsMissingFieldsAndBadValues) {
  TableDef table;
  table.ident = "t";
  table.display_name = "Things";
  table.fields.push_back(FieldDef{});
  table.fields.back().ident = "qty";
  table.fields.back().display_name = "Qty";
  table.fields.back().field_type = field_type::Integer{};
  struct Case {
    Criterion criterion;
    std::string key;
  };
  const Case cases[] = {
      {Criterion{.field = "qty", .via = "Rel", .test = test::Empty{}}, "design.findThroughNotKept"},
      {Criterion{.field = "gone", .test = test::Empty{}}, "schema.noSuchField"},
      {Criterion{.field = "qty", .variable = "_var_x", .test = test::Is{Value::null()}}, "variable.findSent"},
      {Criterion{.field = "qty", .test = test::Is{Value::text("many")}}, ""},
  };
  for (const Case& c : cases) {
    auto checked = check_find_on_table(Find{{FindRequest{{c.criterion}, false}}}, table);
    ASSERT_FALSE(checked) << c.key;
    const CommandError error = to_command_error(checked.error());
    const Said* said = error_said(error);
    if (!c.key.empty()) {
      ASSERT_NE(said, nullptr);
      EXPECT_EQ(said->key, c.key);
    }
  }
  EXPECT_TRUE(
      check_find_on_table(Find{{FindRequest{{Criterion{.field = "_id", .test = test::Empty{}}}, false}}}, table));
}

}  // namespace kept_find_test
}  // namespace velk::core::find
