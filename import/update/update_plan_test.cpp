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

// The rows cut into batches of `size`, each numbered and with its unread cells from its own first row,
// as a reader hands them on.
std::vector<SourceRows> batches_of(const SourceRows& rows, std::size_t size) {
  std::vector<SourceRows> out;
  for (std::size_t first = 0; first < rows.rows.size(); first += size) {
    SourceRows batch;
    const std::size_t end = std::min(rows.rows.size(), first + size);
    batch.rows.assign(rows.rows.begin() + static_cast<std::ptrdiff_t>(first),
                      rows.rows.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t r = first; r < end; ++r) batch.row_numbers.push_back(row_number(rows, r));
    for (const auto& [row, column] : rows.emptied_cells)
      if (row >= first && row < end) batch.emptied_cells.insert({row - first, column});
    out.push_back(std::move(batch));
  }
  return out;
}

ImportResult<UpdatePlan> plan_in_batches(const TablePlan& plan, const Updating& updating, const SourceRows& rows,
                                         const RecordsRead& records, std::optional<std::uint64_t> limit,
                                         std::size_t size, MatchOptions options = {}) {
  HeldRecords held(records);
  auto classifier = UpdateClassifier::make(plan, updating, held, limit, options);
  if (!classifier) return std::unexpected(classifier.error());
  const auto batches = batches_of(rows, size);
  for (const auto& batch : batches) {
    if (auto first = classifier->first_reading(batch); !first) return std::unexpected(first.error());
  }
  UpdatePlan out;
  for (const auto& batch : batches) {
    auto second = classifier->second_reading(
        batch, [&](const SourceRows&, std::size_t, const RowAction& action, const core::data::Row*) {
          out.actions.push_back(action);
          return ImportResult<void>{};
        });
    if (!second) return std::unexpected(second.error());
  }
  EXPECT_TRUE(classifier->readings_agree());
  out.check = classifier->finish();
  return out;
}

// Record 1 is met by rows far apart, record 2 by neighbours that a batch edge can split, key 7 is
// new twice, key 5 names two records, and row 9 holds an unreadable city that must not clear it.
SourceRows edge_rows() {
  auto rows = file({customer(1, "Ann", "A"),
                    customer(2, "Bo", "B"),
                    customer(2, "Bo", "C"),
                    customer(7, "New", "D"),
                    customer(5, "Eve", "E"),
                    customer(3, "Cy", "Lima"),
                    customer(1, "Ann", "F"),
                    customer(7, "New", "G"),
                    {Value::integer(4), Value::text("Di"), Value::null()},
                    customer(8, "One", "H")});
  rows.emptied_cells.insert({8, 2});
  return rows;
}

RecordsRead edge_records() {
  return records({customer(1, "Ann", "Oslo"), customer(2, "Bo", "X"), customer(3, "Cy", "Lima"),
                  customer(4, "Di", "Riga"), customer(5, "Eve", "Y"), customer(5, "Eve", "Z")});
}

TEST(UpdatePlan, BatchEdgesAnywhereGiveTheFatesAndMessagesOfOneReading) {
  const auto rows = edge_rows();
  const auto held = edge_records();
  struct Case {
    bool add_rest;
    bool empty_clears;
    std::optional<std::uint64_t> limit;
  };
  for (const Case c : {Case{true, false, std::nullopt}, Case{false, true, std::nullopt}, Case{true, true, 200}}) {
    Updating updating = on({"f_no"}, c.add_rest);
    updating.empty_clears = c.empty_clears;
    auto whole = plan_update_rows(customers(), updating, rows, held, c.limit);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->check.reading.file, file_fingerprint(rows));
    EXPECT_EQ(whole->check.stopping_rows, c.add_rest ? 7u : 5u);
    EXPECT_EQ(whole->check.unchanged, 2u);  // rows 7 and 10: record 3 as it is, record 4 not emptied
    // Each size of batch with the records held whole, and each odd one with them read back.
    for (std::size_t size = 1; size <= 2 * rows.rows.size(); ++size) {
      SCOPED_TRACE("batches of " + std::to_string((size + 1) / 2) + (size % 2 ? ", read back" : ""));
      const std::size_t held_whole = size % 2 ? 0 : records_held_whole;
      auto batched =
          plan_in_batches(customers(), updating, rows, held, c.limit, (size + 1) / 2, {key_hashes, held_whole});
      ASSERT_TRUE(batched);
      const UpdateCheck& a = whole->check;
      const UpdateCheck& b = batched->check;
      EXPECT_EQ(std::tie(a.updated, a.unchanged, a.added, a.unmatched, a.blank, a.stopping_rows, a.stops_more),
                std::tie(b.updated, b.unchanged, b.added, b.unmatched, b.blank, b.stopping_rows, b.stops_more));
      EXPECT_EQ(a.stops, b.stops);
      EXPECT_EQ(a.reading.file, b.reading.file);
      ASSERT_EQ(a.reading.records.size(), b.reading.records.size());
      for (std::size_t i = 0; i < a.reading.records.size(); ++i) {
        EXPECT_EQ(a.reading.records[i].id, b.reading.records[i].id);
        EXPECT_EQ(a.reading.records[i].row, b.reading.records[i].row);
      }
      ASSERT_EQ(whole->actions.size(), batched->actions.size());
      for (std::size_t i = 0; i < whole->actions.size(); ++i)
        EXPECT_EQ(whole->actions[i].kind, batched->actions[i].kind);
    }
  }
}

std::uint64_t one_hash(const MatchKey&) { return 7; }

void expect_same_plan(const UpdatePlan& a, const UpdatePlan& b) {
  EXPECT_EQ(std::tie(a.check.updated, a.check.unchanged, a.check.added, a.check.unmatched, a.check.blank,
                     a.check.stopping_rows, a.check.stops_more),
            std::tie(b.check.updated, b.check.unchanged, b.check.added, b.check.unmatched, b.check.blank,
                     b.check.stopping_rows, b.check.stops_more));
  EXPECT_EQ(a.check.stops, b.check.stops);
  ASSERT_EQ(a.check.reading.records.size(), b.check.reading.records.size());
  for (std::size_t i = 0; i < a.check.reading.records.size(); ++i) {
    EXPECT_EQ(a.check.reading.records[i].id, b.check.reading.records[i].id);
    EXPECT_EQ(a.check.reading.records[i].row, b.check.reading.records[i].row);
  }
  ASSERT_EQ(a.actions.size(), b.actions.size());
  for (std::size_t i = 0; i < a.actions.size(); ++i) {
    EXPECT_EQ(a.actions[i].kind, b.actions[i].kind) << "row " << i;
    EXPECT_EQ(a.actions[i].record, b.actions[i].record) << "row " << i;
  }
}

TEST(UpdatePlan, KeysSharingAHashNeverMeetAnotherKeysRecord) {
  const auto rows = edge_rows();
  const auto held = edge_records();
  for (const auto& [add_rest, whole] : {std::pair{true, records_held_whole}, std::pair{false, std::size_t{0}}}) {
    SCOPED_TRACE(add_rest ? "adding the rest, held whole" : "leaving the rest, read back");
    const Updating updating = on({"f_no"}, add_rest);
    auto real = plan_in_batches(customers(), updating, rows, held, std::nullopt, 3, {key_hashes, whole});
    ASSERT_TRUE(real);
    // Every key under one lookup hash: the check hash tells them apart, and the plan is the plan.
    auto looked_up =
        plan_in_batches(customers(), updating, rows, held, std::nullopt, 3, {{one_hash, key_check_hash}, whole});
    ASSERT_TRUE(looked_up);
    expect_same_plan(*real, *looked_up);
    // Every key under both: a row alone still meets only the record of its own key, and rows
    // together may only stop, never update a record of another key nor add a key twice.
    const MatchOptions neither{{one_hash, one_hash}, whole};
    const auto singles = batches_of(rows, 1);
    for (std::size_t i = 0; i < singles.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      auto alone = plan_in_batches(customers(), updating, singles[i], held, std::nullopt, 1);
      auto alone_shared = plan_in_batches(customers(), updating, singles[i], held, std::nullopt, 1, neither);
      ASSERT_TRUE(alone && alone_shared);
      expect_same_plan(*alone, *alone_shared);
    }
    auto together = plan_in_batches(customers(), updating, rows, held, std::nullopt, 3, neither);
    ASSERT_TRUE(together);
    ASSERT_EQ(together->actions.size(), real->actions.size());
    for (std::size_t i = 0; i < real->actions.size(); ++i) {
      const RowAction& a = together->actions[i];
      EXPECT_TRUE(a.kind == RowActionKind::stop ||
                  (a.kind == real->actions[i].kind && a.record == real->actions[i].record))
          << "row " << i;
    }
  }
}

// The records as the index saw them, and as they are read back after two changed.
class MovingRecords final : public TableRecords {
 public:
  MovingRecords(const RecordsRead& before, const RecordsRead& after) : before_(before), after_(after) {}
  ImportResult<void> each(const RecordChunkSink& sink) override { return before_.each(sink); }
  ImportResult<std::vector<core::data::Row>> with_ids(const std::vector<std::int64_t>& ids) override {
    return after_.with_ids(ids);
  }

 private:
  HeldRecords before_;
  HeldRecords after_;
};

TEST(UpdatePlan, ARecordThatMovedAfterItsIndexingIsMetAsItIsNow) {
  const auto rows = file({customer(1, "Ann", "A"), customer(2, "Bo", "B"), customer(3, "Cy", "C")});
  const auto before = records({customer(1, "Ann", "X"), customer(2, "Bo", "X"), customer(3, "Cy", "X")});
  auto after = before;
  after.rows[1].values[0] = Value::integer(9);  // record 2 now holds another key
  after.rows.pop_back();                        // and record 3 is gone
  const auto plan = customers();
  for (const bool add_rest : {true, false}) {
    MovingRecords moving(before, after);
    const Updating updating = on({"f_no"}, add_rest);
    auto classifier = UpdateClassifier::make(plan, updating, moving, std::nullopt, {key_hashes, 0});
    ASSERT_TRUE(classifier);
    ASSERT_TRUE(classifier->first_reading(rows));
    std::vector<RowAction> actions;
    ASSERT_TRUE(classifier->second_reading(
        rows, [&](const SourceRows&, std::size_t, const RowAction& action, const core::data::Row* record) {
          actions.push_back(action);
          if (record) EXPECT_EQ(record->id, action.record);
          return ImportResult<void>{};
        }));
    const auto check = classifier->finish();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].kind, RowActionKind::update);
    EXPECT_EQ(actions[0].record, 1);
    const RowActionKind unmet = add_rest ? RowActionKind::add : RowActionKind::unmatched;
    EXPECT_EQ(actions[1].kind, unmet);
    EXPECT_EQ(actions[2].kind, unmet);
    ASSERT_EQ(check.reading.records.size(), 1u);
    EXPECT_EQ(check.reading.records[0].id, 1);
  }
}

TEST(UpdatePlan, ReadingsOfAFileThatChangedBetweenThemDisagree) {
  const auto before = file({customer(1, "Ann", "A"), customer(2, "Bo", "B")});
  const auto held = records({customer(1, "Ann", "Oslo"), customer(2, "Bo", "X")});
  const std::vector<SourceRows> afters = {
      file({customer(1, "Ann", "A"), customer(2, "Bo", "C")}), file({customer(1, "Ann", "A")}),
      file({customer(1, "Ann", "A"), customer(2, "Bo", "B"), customer(3, "Cy", "D")})};
  const auto plan = customers();
  const auto updating = on({"f_no"}, true);
  for (const auto& after : afters) {
    HeldRecords records(held);
    auto classifier = UpdateClassifier::make(plan, updating, records, std::nullopt);
    ASSERT_TRUE(classifier);
    ASSERT_TRUE(classifier->first_reading(before));
    ASSERT_TRUE(classifier->second_reading(after, {}));
    EXPECT_FALSE(classifier->readings_agree());
  }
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
