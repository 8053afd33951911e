// A kept find following its field to a new type: values carried or the find given up.
#include "core/design_store/retype_find.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/find/kept_find.hpp"
#include "core/find/variable_note.hpp"

namespace velk::core::design_store {
namespace retype_find_test {

FieldDef field(std::string ident, FieldType type) {
  FieldDef f;
  f.ident = ident;
  f.display_name = std::move(ident);
  f.field_type = std::move(type);
  return f;
}

TableDef things_with(FieldType qty) {
  TableDef t;
  t.ident = "t_things";
  t.display_name = "Things";
  t.fields = {field("qty", std::move(qty)), field("town", field_type::Text{})};
  return t;
}

Criterion on(std::string f, Test t) { return Criterion{.field = std::move(f), .test = std::move(t)}; }
Find one(std::vector<Criterion> criteria) { return Find{{FindRequest{std::move(criteria), false}}}; }

Criterion variable_on_qty(std::string ident, Test real) {
  Criterion c{.field = "qty", .variable = std::move(ident), .test = std::move(real)};
  mask_variable_criterion(c, "(the variable: needs Velkora 1.7.4)");
  return c;
}

TEST(RetypeFind, CarriesValuesOrGivesTheFindUp) {
  const FieldType text = field_type::Text{};
  const FieldType integer = field_type::Integer{};
  field_type::Text short_text;
  short_text.max_len = 2;
  const std::vector<Variable> variables = {Variable{"_var_n", "N", field_type::Number{}},
                                           Variable{"_var_t", "T", field_type::Text{}}};
  struct Case {
    const char* what;
    Find find;
    FieldType to;
    std::optional<Find> result;
  };
  const Case cases[] = {
      {"a number compared becomes its text", one({on("qty", test::Is{Value::integer(5)})}), text,
       one({on("qty", test::Is{Value::text("5")})})},
      {"text that reads as a whole number becomes one", one({on("qty", test::AtLeast{Value::text(" 42 ")})}), integer,
       one({on("qty", test::AtLeast{Value::integer(42)})})},
      {"text the new type cannot hold gives the find up", one({on("qty", test::Is{Value::text("many")})}), integer,
       std::nullopt},
      {"a null value cannot follow", one({on("qty", test::Is{Value::null()})}), text, std::nullopt},
      {"a text too long for the new limit cannot follow", one({on("qty", test::Is{Value::integer(123)})}), short_text,
       std::nullopt},
      {"both bounds of a range are carried", one({on("qty", test::Between{Value::text("1"), Value::text("9")})}),
       integer, one({on("qty", test::Between{Value::integer(1), Value::integer(9)})})},
      {"one bound that cannot be carried stops the range",
       one({on("qty", test::Between{Value::text("1"), Value::text("x")})}), integer, std::nullopt},
      {"text tests and empty tests stay as they are", one({on("qty", test::Contains{"4"}), on("qty", test::Empty{})}),
       text, one({on("qty", test::Contains{"4"}), on("qty", test::Empty{})})},
      {"criteria on other fields are left alone", one({on("town", test::Is{Value::text("Leeds")})}), text,
       one({on("town", test::Is{Value::text("Leeds")})})},
      {"a number variable still fits a whole-number field",
       one({variable_on_qty("_var_n", test::AtMost{Value::null()})}), integer,
       one({variable_on_qty("_var_n", test::AtMost{Value::null()})})},
      {"a number variable does not fit a text field", one({variable_on_qty("_var_n", test::Is{Value::null()})}), text,
       std::nullopt},
      {"a variable the table no longer has", one({variable_on_qty("_var_gone", test::Is{Value::null()})}), integer,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(retype_find(c.find, "qty", variables, c.to, things_with(c.to)), c.result);
  }
}

TEST(RetypeFind, KeepsTheStoredFormAndChecksTheResultOnTheNewTable) {
  const FieldType integer = field_type::Integer{};
  const std::vector<Variable> variables = {Variable{"_var_n", "N", field_type::Number{}}};
  // The variable's note in a second request stays, and the find keeps its stored form.
  Find stored{{FindRequest{{variable_on_qty("_var_n", test::Is{Value::null()})}, false},
               FindRequest{{on("town", test::Is{Value::text("Leeds")})}, false}}};
  add_variable_placeholders(stored);
  ASSERT_TRUE(is_variable_note(stored.requests[1].criteria.back()));
  EXPECT_EQ(retype_find(stored, "qty", variables, integer, things_with(integer)), stored);

  // A find that no longer works on the table (a field it names is gone) cannot follow.
  TableDef without_town = things_with(integer);
  without_town.fields.pop_back();
  EXPECT_EQ(retype_find(one({on("town", test::Empty{})}), "qty", variables, integer, without_town), std::nullopt);

  // A criterion through a relationship names another table's field: never kept, never carried.
  Criterion through = on("qty", test::Is{Value::integer(1)});
  through.via = "Orders";
  EXPECT_EQ(retype_find(one({through}), "qty", variables, integer, things_with(integer)), std::nullopt);
}

}  // namespace retype_find_test
}  // namespace velk::core::design_store
