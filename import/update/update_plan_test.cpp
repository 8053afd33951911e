// Planning an update import from rows and records built in memory.
#include "import/update/update_plan.hpp"

#include <gtest/gtest.h>

namespace velk::import {
namespace update_plan_test {

using core::value::Value;
namespace ft = core::value::field_type;

core::schema::FieldDef field(std::string ident, std::string name, core::value::FieldType type = ft::Text{}) {
  core::schema::FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(name);
  f.field_type = std::move(type);
  return f;
}

// A table of customers; the file's columns go into number, name and city.
TablePlan customers() {
  TablePlan plan;
  plan.table.ident = "t_customers";
  plan.table.display_name = "Customers";
  plan.table.fields = {field("f_no", "Number", ft::Integer{}), field("f_name", "Name"), field("f_city", "City")};
  plan.types = {ft::Integer{}, ft::Text{}, ft::Text{}};
  plan.targets = {"f_no", "f_name", "f_city"};
  return plan;
}

Updating on(std::vector<std::string> fields, bool add_rest = false) { return {std::move(fields), add_rest, false, {}}; }

SourceRows file(std::vector<std::vector<Value>> rows) {
  SourceRows out;
  for (std::size_t i = 0; i < rows.size(); ++i) out.row_numbers.push_back(i + 2);  // after a header line
  out.rows = std::move(rows);
  out.emptied.assign(3, 0);
  return out;
}

std::vector<Value> customer(std::int64_t no, std::string name, std::string city) {
  return {Value::integer(no), Value::text(std::move(name)), Value::text(std::move(city))};
}

RecordsRead records(std::vector<std::vector<Value>> values) {
  RecordsRead out;
  out.columns = {"f_no", "f_name", "f_city"};
  for (std::size_t i = 0; i < values.size(); ++i)
    out.rows.push_back({static_cast<std::int64_t>(i + 1), 3, std::move(values[i]), {}});
  return out;
}

std::string key_of(const ImportError& error) {
  const auto* engine = std::get_if<EngineError>(&error);
  if (!engine) return import_error_text(error);
  const auto* invalid = std::get_if<core::value::command_error::Invalid>(&engine->error.kind);
  return invalid && invalid->said ? invalid->said->key : "?";
}

TEST(MatchFields, RefusesWhatCannotMatch) {
  const auto plan = customers();
  struct Case {
    std::vector<std::string> match_on;
    std::string key;
  };
  const std::vector<Case> cases = {
      {{}, "import.update.matchNone"},
      {{"f_no", "x", "y", "z", "w"}, "import.update.matchMany"},
      {{"f_no", "f_no"}, "import.update.matchTwice"},
      {{"f_other"}, "import.update.matchUnaimed"},
  };
  for (const auto& c : cases) {
    auto columns = check_match_fields(plan, on(c.match_on));
    ASSERT_FALSE(columns);
    EXPECT_EQ(key_of(columns.error()), c.key);
  }
  auto many = check_match_fields(plan, on({"a", "b", "c", "d", "e"}));
  EXPECT_NE(import_error_text(many.error()).find("at most 4 fields"), std::string::npos);
  EXPECT_EQ(*check_match_fields(plan, on({"f_city", "f_no"})), (std::vector<std::size_t>{2, 0}));
}

TEST(UpdatePlan, CountsChangedUnchangedAddedAndLeftOut) {
  const auto rows = file({customer(1, "Ann", "Oslo"),
                          customer(2, "Bo", "Rome"),
                          customer(3, "Cy", "Bonn"),
                          customer(9, "Di", "Riga"),
                          {Value::null(), Value::text("Ed"), Value::text("Graz")}});
  const auto held = records({customer(1, "Ann", "Oslo"), customer(2, "Bo", "Paris"), customer(3, "Cy", "Lima")});
  for (const bool add_rest : {false, true}) {
    auto plan = plan_update_rows(customers(), on({"f_no"}, add_rest), rows, held, std::nullopt);
    ASSERT_TRUE(plan) << import_error_text(plan.error());
    const UpdateCheck& c = plan->check;
    EXPECT_EQ(c.updated, 2u);
    EXPECT_EQ(c.unchanged, 1u);
    EXPECT_EQ(c.added, add_rest ? 1u : 0u);
    EXPECT_EQ(c.unmatched, add_rest ? 0u : 1u);
    EXPECT_EQ(c.blank, 1u);
    EXPECT_TRUE(c.stops.empty());
    ASSERT_EQ(c.reading.records.size(), 3u);
    EXPECT_EQ(c.reading.records[1].id, 2);
    EXPECT_EQ(c.reading.records[1].row, 3u);
    EXPECT_EQ(c.reading.file.size(), 16u);
  }
}

TEST(UpdatePlan, RowsThatCannotBeToldApartStopTheUpdate) {
  // Rows 2 and 3 both match record 1; row 4 matches records 2 and 3; rows 5 and 6 would add the same key.
  const auto rows = file({customer(1, "Ann", "A"), customer(1, "Ann", "B"), customer(2, "Bo", "C"),
                          customer(7, "New", "D"), customer(7, "New", "E"), customer(8, "One", "F")});
  const auto held = records({customer(1, "Ann", "Oslo"), customer(2, "Bo", "X"), customer(2, "Bo", "Y")});
  auto plan = plan_update_rows(customers(), on({"f_no"}, true), rows, held, std::nullopt);
  ASSERT_TRUE(plan);
  const UpdateCheck& c = plan->check;
  EXPECT_EQ(c.stopping_rows, 5u);
  EXPECT_EQ(c.updated, 0u);
  EXPECT_EQ(c.added, 1u);
  ASSERT_EQ(c.stops.size(), 3u);
  EXPECT_EQ(c.stops[0].said.key, "import.update.sameRecord");
  EXPECT_EQ(
      c.stops[0].message,
      "Rows 2 and 3 of the file, where Number is 1, all match record 1. Change the file, or match on more fields.");
  EXPECT_EQ(c.stops[0].said.params.at("count"), "2");
  EXPECT_EQ(c.stops[0].said.params.at("rows.2"), "3");
  EXPECT_EQ(c.stops[1].said.key, "import.update.several");
  EXPECT_NE(c.stops[1].message.find("matches records 2 and 3"), std::string::npos);
  EXPECT_EQ(c.stops[2].said.key, "import.update.sameNew");
  EXPECT_EQ(c.stops[2].said.params.at("count"), "2");

  auto without_adding = plan_update_rows(customers(), on({"f_no"}, false), rows, held, std::nullopt);
  EXPECT_EQ(without_adding->check.unmatched, 3u);
  EXPECT_EQ(without_adding->check.stops.size(), 2u);
}

TEST(UpdatePlan, EveryRowOnARecordMetSeveralTimesStopsWhileRecordsMetOnceAreUpdated) {
  // Records 3 and 1 are each met by several rows, in this order of the file; record 2 once.
  const auto rows = file({customer(3, "Cy", "A"), customer(2, "Bo", "B"), customer(1, "Ann", "C"),
                          customer(3, "Cy", "D"), customer(1, "Ann", "E"), customer(3, "Cy", "F")});
  const auto held = records({customer(1, "Ann", "Oslo"), customer(2, "Bo", "X"), customer(3, "Cy", "Y")});
  auto plan = plan_update_rows(customers(), on({"f_no"}), rows, held, std::nullopt);
  ASSERT_TRUE(plan);
  const UpdateCheck& c = plan->check;
  EXPECT_EQ(c.updated, 1u);
  EXPECT_EQ(c.stopping_rows, 5u);
  std::vector<RowActionKind> kinds;
  for (const auto& a : plan->actions) kinds.push_back(a.kind);
  using enum RowActionKind;
  EXPECT_EQ(kinds, (std::vector<RowActionKind>{stop, update, stop, stop, stop, stop}));
  // One message per record, sorted by the first row each names.
  ASSERT_EQ(c.stops.size(), 2u);
  EXPECT_EQ(c.stops[0].said.params.at("record"), "3");
  EXPECT_EQ(c.stops[0].said.params.at("count"), "3");
  EXPECT_EQ(c.stops[0].said.params.at("rows.3"), "7");
  EXPECT_EQ(c.stops[1].said.params.at("record"), "1");
  EXPECT_EQ(c.stops[1].said.params.at("count"), "2");
  ASSERT_EQ(c.reading.records.size(), 1u);
  EXPECT_EQ(c.reading.records[0].id, 2);
}

TEST(UpdatePlan, AnEmptyMatchFieldMatchesNothingOnEitherSide) {
  const auto rows = file({{Value::integer(1), Value::text(" "), Value::text("A")}});
  const auto held = records({{Value::integer(1), Value::null(), Value::text("B")}});
  auto plan = plan_update_rows(customers(), on({"f_name"}, true), rows, held, std::nullopt);
  EXPECT_EQ(plan->check.blank, 1u);
  EXPECT_EQ(plan->check.added, 0u);
  const auto other = file({{Value::integer(1), Value::text("Z"), Value::text("A")}});
  EXPECT_EQ(plan_update_rows(customers(), on({"f_name"}), other, held, std::nullopt)->check.unmatched, 1u);
}

TEST(UpdatePlan, StopsAboutAddingComeFirstAndRowMessagesAreCapped) {
  std::vector<std::vector<Value>> values;
  std::vector<std::vector<Value>> held_values;
  for (int i = 0; i < 25; ++i) {
    values.push_back(customer(i, "R", "C"));
    held_values.push_back(customer(i, "A", "X"));
    held_values.push_back(customer(i, "B", "Y"));
  }
  for (int i = 0; i < 5; ++i) values.push_back(customer(100 + i, "New", "C"));
  TablePlan plan = customers();
  plan.table.rights.create = false;
  plan.table.fields.push_back(field("f_phone", "Phone"));
  plan.table.fields.back().required = true;
  auto planned = plan_update_rows(plan, on({"f_no"}, true), file(values), records(held_values), std::nullopt);
  ASSERT_TRUE(planned);
  const UpdateCheck& c = planned->check;
  EXPECT_EQ(c.stopping_rows, 25u);
  ASSERT_EQ(c.stops.size(), 20u);
  EXPECT_EQ(c.stops[0].said.key, "import.update.cannotAdd");
  EXPECT_EQ(c.stops[0].said.params.at("count"), "5");
  EXPECT_EQ(c.stops[1].said.key, "import.update.unfilled");
  EXPECT_EQ(c.stops[1].said.params.at("count"), "5");
  EXPECT_EQ(c.stops[2].said.params.at("row"), "2");  // the lowest row numbers first
  EXPECT_EQ(c.stops_more, 7u);
}

TEST(UpdatePlan, ARowOfTheWrongWidthEndsThePlan) {
  auto rows = file({{Value::integer(1), Value::text("A")}});
  auto plan = plan_update_rows(customers(), on({"f_no"}), rows, records({}), std::nullopt);
  ASSERT_FALSE(plan);
  EXPECT_EQ(import_error_text(plan.error()), "a row holds 2 values for 3 columns");
}

TEST(UpdatePlan, ATooBigRequestStopsIt) {
  const auto rows = file({customer(1, "Ann", "Elsewhere"), customer(2, "Bo", "Far away")});
  const auto held = records({customer(1, "Ann", "Oslo"), customer(2, "Bo", "Rome")});
  auto plan = plan_update_rows(customers(), on({"f_no"}), rows, held, 80);
  ASSERT_EQ(plan->check.stops.size(), 1u);
  EXPECT_EQ(plan->check.stops[0].said.key, "import.tooBig");
  EXPECT_TRUE(plan_update_rows(customers(), on({"f_no"}), rows, held, 100000)->check.stops.empty());
}

TEST(FileFingerprint, FollowsEveryCellAndRow) {
  const auto base = file({customer(1, "Ann", "Oslo"), customer(2, "Bo", "Rome")});
  const std::string print = file_fingerprint(base);
  EXPECT_EQ(print, file_fingerprint(file({customer(1, "Ann", "Oslo"), customer(2, "Bo", "Rome")})));
  EXPECT_NE(print, file_fingerprint(file({customer(1, "Ann", "Oslo"), customer(2, "Bo", "Roma")})));
  EXPECT_NE(print, file_fingerprint(file({customer(1, "Ann", "Oslo")})));
  auto unreadable = file({customer(1, "Ann", "Oslo"), {Value::integer(2), Value::text("Bo"), Value::null()}});
  const std::string with_empty = file_fingerprint(unreadable);
  unreadable.emptied_cells.insert({1, 2});
  EXPECT_NE(with_empty, file_fingerprint(unreadable));
  SourceRows none;
  EXPECT_EQ(file_fingerprint(none), "a8c7f832281a39c5");  // FNV-1a of eight zero bytes
}

}  // namespace update_plan_test
}  // namespace velk::import
