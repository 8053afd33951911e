// Tests of the row checks, the change-history batch and counter upkeep.
#include "core/data/writing/counter_upkeep.hpp"
#include "core/data/history/history_batch.hpp"
#include "core/data/writing/row_checks.hpp"

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::data {
namespace row_checks_test {

TableDef orders() {
  TableDef def;
  def.ident = "orders";
  def.display_name = "Orders";
  FieldDef due;
  due.ident = "due_date";
  due.display_name = "Due";
  due.field_type = field_type::Date{};
  due.rules = {rule::Between{Value::date("2024-01-01"), std::nullopt},
               rule::Between{std::nullopt, Value::date("2030-01-01")}};
  FieldDef first;
  first.ident = "first";
  first.display_name = "First name";
  FieldDef last;
  last.ident = "last";
  last.display_name = "Last name";
  def.fields = {due, first, last};
  return def;
}

std::string explained(const std::string& sqlite_text) {
  SqliteError e;
  e.message = sqlite_text;
  return explain_constraint_failure(orders(), CoreError(e)).text();
}

TEST(ExplainConstraintFailure, KnownFormsBecomeMessagesOthersStay) {
  struct Case {
    const char* failure;
    const char* text;
  };
  const Case cases[] = {
      {"CHECK constraint failed: chk_orders_due_date_1", "'Due' cannot be more than 2030-01-01."},
      {"CHECK constraint failed: chk_orders_due_date_type", "'Due' cannot hold that: it holds a date."},
      {"CHECK constraint failed: chk_orders_due_date_7", "sqlite: CHECK constraint failed: chk_orders_due_date_7"},
      {"CHECK constraint failed: chk_people_due_date_0", "sqlite: CHECK constraint failed: chk_people_due_date_0"},
      {"NOT NULL constraint failed: orders.first", "'First name' has to have a value"},
      {"NOT NULL constraint failed: orders._created_by", "sqlite: NOT NULL constraint failed: orders._created_by"},
      {"UNIQUE constraint failed: orders.first, orders.last",
       "another record in 'Orders' already has that First name and Last name"},
      {"UNIQUE constraint failed: orders.first, orders.last, orders.due_date",
       "another record in 'Orders' already has that First name, Last name and Due"},
  };
  for (const Case& c : cases) EXPECT_EQ(explained(c.failure), c.text) << c.failure;
}

TEST(TypeRowValues, RefusesSystemUnknownAndFormulaFieldsBlankTextIsNull) {
  TableDef def = orders();
  EXPECT_NE(type_row_values(def, {{"_version", Value::integer(1)}, {"age", Value::integer(2)}})
                .error()
                .text()
                .find("maintained"),
            std::string::npos);
  EXPECT_NE(type_row_values(def, {{"age", Value::integer(2)}}).error().text().find("no field 'age'"),
            std::string::npos);
  auto typed = type_row_values(def, {{"first", Value::text("   ")}});
  ASSERT_TRUE(typed);
  EXPECT_TRUE(std::holds_alternative<SqlNull>(typed->front().value));
}

TEST(ErrorAt, KeepsOnePosition) {
  CoreError e = error_at(error_at(CoreError::invalid("x"), 1), 4);
  const auto* at = e.as<errors::At>();
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->at, 4u);
  EXPECT_EQ(at->source->as<errors::At>(), nullptr);
}

TEST(LeaveOutFields, DropsOnlyTheListedKeepingTheOrder) {
  using Fields = std::vector<const FieldDef*>;
  FieldDef a, b, c;
  a.ident = "a";
  b.ident = "b";
  c.ident = "c";
  const Fields fields{&b, &a, &c};
  struct Case {
    std::vector<std::string> idents;
    Fields kept;
  };
  for (const Case& k : {Case{{}, fields}, Case{{"a"}, {&b, &c}}, Case{{"c", "b", "nope"}, {&a}},
                        Case{{"a", "b", "c"}, {}}, Case{{"A"}, fields}}) {
    EXPECT_EQ(leave_out_fields(k.idents, fields), k.kept) << k.idents.size() << " idents";
  }
}

TEST(HistoryBatch, WritesHundredsAndTheRestWithOneTime) {
  testing::TestFolder folder;
  auto db = create_database_file(folder / "h.vlk", "History");
  ASSERT_TRUE(db) << db.error().text();
  const Connection& c = db->connection;
  ASSERT_TRUE(c.exec("BEGIN"));
  auto batch = HistoryBatch::start(c, "t", Caller{"Ann", 7, false, false});
  ASSERT_TRUE(batch);
  for (int i = 0; i < 250; ++i)
    ASSERT_TRUE(batch->note_change(i, "f", std::nullopt, Value::integer(i), ChangeKind::added));
  EXPECT_EQ(c.first_int64("SELECT count(*) FROM _sys_history")->value_or(-1), 200);
  ASSERT_TRUE(batch->note_record(900, {{"a", Value::null()}}, ChangeKind::deleted));
  ASSERT_TRUE(batch->finish());
  ASSERT_TRUE(c.exec("COMMIT"));
  EXPECT_EQ(c.first_int64("SELECT count(*) FROM _sys_history")->value_or(-1), 251);
  EXPECT_EQ(c.first_int64("SELECT count(DISTINCT at) FROM _sys_history")->value_or(-1), 1);
  // The table and author are bound once for a hundred rows, and each of them holds them.
  EXPECT_EQ(c.first_int64("SELECT count(*) FROM _sys_history WHERE table_ident = 't' AND \"by\" = 'Ann' AND "
                          "by_user_id = 7")
                ->value_or(-1),
            251);
  EXPECT_EQ(c.first_int64("SELECT count(*) FROM _sys_history WHERE row_id < 250 AND field_ident = 'f' AND old IS NULL "
                          "AND new = json_object('type', 'integer', 'value', row_id) AND kind = 'added'")
                ->value_or(-1),
            250);
  EXPECT_EQ(
      c.first_int64("SELECT count(*) FROM _sys_history WHERE row_id = 900 AND field_ident IS NULL AND old IS NULL "
                    "AND new IS NULL AND kind = 'deleted' AND by_user_id = 7")
          ->value_or(-1),
      1);
}

TEST(CounterUpkeep, WrittenValuesMoveTheCounterOnlyForward) {
  FieldDef f;
  f.ident = "no";
  CounterState s{Counter{1, 1, "INV-", 5, 120}, f, 120, false};
  Counters counters{"t", {s}};
  counter_saw_value(counters, "no", std::string("INV-00125"));
  EXPECT_EQ(counters.states[0].next, 126);
  counter_saw_value(counters, "no", std::string("INV-00099"));
  counter_saw_value(counters, "no", std::string("X-00999"));
  counter_saw_value(counters, "no", std::string("INV-1234567890123456789"));
  EXPECT_EQ(counters.states[0].next, 126);
  CounterState plain{Counter{1, 10, "", 0, 100}, f, 100, false};
  Counters whole{"t", {plain}};
  counter_saw_value(whole, "no", std::int64_t{500});
  EXPECT_EQ(whole.states[0].next, 510);
  counter_saw_value(whole, "no", std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(whole.states[0].next, std::numeric_limits<std::int64_t>::max());
}

// The value a new record gets: the number itself in a whole-number field, the written number in a text
// field (zeros in front even without letters), and a refusal in the counter's words when it would not fit.
TEST(CounterUpkeep, TheNextValueIsWrittenAsTheFieldHoldsItOrRefusedWhenTooLong) {
  testing::TestFolder folder;
  auto db = create_database_file(folder / "c.vlk", "Counters");
  ASSERT_TRUE(db) << db.error().text();
  const Connection& c = db->connection;
  ASSERT_TRUE(c.exec("CREATE TABLE t (\"no\" TEXT)"));
  struct Case {
    FieldType type;
    Counter counter;
    std::optional<SqlValue> value;  // none: refused with counter.full
  };
  const std::vector<Case> cases{
      {field_type::Integer{}, Counter{1, 1, "", 0, 42}, SqlValue(std::int64_t{42})},
      {field_type::Text{}, Counter{1, 1, "", 5, 42}, SqlValue(std::string("00042"))},
      {field_type::Text{7}, Counter{1, 1, "C-", 5, 42}, SqlValue(std::string("C-00042"))},
      {field_type::Text{5}, Counter{1, 1, "", 0, 99999}, SqlValue(std::string("99999"))},
      {field_type::Text{5}, Counter{1, 1, "", 0, 100000}, std::nullopt},
      {field_type::Text{6}, Counter{1, 1, "C-", 5, 42}, std::nullopt},
  };
  for (const Case& k : cases) {
    FieldDef f;
    f.ident = "no";
    f.display_name = "Number";
    f.field_type = k.type;
    Counters counters{"t", {CounterState{k.counter, f, *k.counter.next, false}}};
    auto got = next_counter_value(counters, c, "no");
    if (k.value) {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(**got, *k.value) << *k.counter.next;
      continue;
    }
    ASSERT_FALSE(got) << *k.counter.next;
    const auto* said = got.error().as<errors::Said>();
    ASSERT_NE(said, nullptr) << got.error().text();
    EXPECT_EQ(said->said.key, "counter.full");
    EXPECT_NE(got.error().text().find("longer than the field holds"), std::string::npos) << got.error().text();
  }
}

}  // namespace row_checks_test
}  // namespace velk::core::data
