// The items of the uniqueness refusals: clashing values and repeating values.
#include "core/schema_change/unique_messages.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::schema_change {
namespace unique_messages_test {

std::vector<std::string> texts(const std::vector<SaidItem>& items) {
  std::vector<std::string> out;
  for (const SaidItem& i : items) out.push_back(i.text);
  return out;
}

TEST(ClashValueTexts, NullAndEmptyTextBothGiveEmpty) {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db.has_value());
  auto stmt = db->prepare("SELECT NULL, '', 'O''Neil', 7, 0");
  ASSERT_TRUE(stmt.has_value());
  auto stepped = stmt->step();
  ASSERT_TRUE(stepped.has_value() && *stepped);
  const std::vector<FieldType> types{field_type::Text{}, field_type::Text{}, field_type::Text{}, field_type::Integer{},
                                     field_type::Boolean{}};
  auto values = clash_value_texts(*stmt, types);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(*values, (std::vector<std::string>{"", "", "O'Neil", "7", "false"}));
  const std::vector<FieldType> too_many(6, field_type::Text{});
  EXPECT_FALSE(clash_value_texts(*stmt, too_many).has_value());
}

TEST(UniquePairItems, EmptyValueSaysEmptyAndListsStopAtTheShorter) {
  const std::vector<std::string> names{"City", "Name", "Extra"};
  const std::vector<std::string> values{"", "O'Neil"};
  const std::vector<SaidItem> items = unique_pair_items(names, values);
  EXPECT_EQ(texts(items), (std::vector<std::string>{"City empty", "Name 'O'Neil'"}));
  EXPECT_EQ(items[0].message, said("unique.pairEmpty", {{"field", "City"}}));
  EXPECT_EQ(items[1].message, said("unique.pair", {{"field", "Name"}, {"value", "O'Neil"}}));
}

TEST(UniqueRepeatItems, CountInDigitsAndTheWordStaysRecords) {
  const std::vector<Repeat> repeats{{"Oslo", 2}, {"x", 1}, {"y", -3}};
  const std::vector<SaidItem> items = unique_repeat_items(repeats);
  EXPECT_EQ(texts(items), (std::vector<std::string>{"'Oslo' on 2 records", "'x' on 1 records", "'y' on -3 records"}));
  EXPECT_EQ(items[0].message, said("unique.repeatsOn", {{"value", "Oslo"}, {"count", "2"}}));
}

TEST(RuleFieldTypes, InTheOrderOfTheIdents) {
  FieldDef a;
  a.ident = "a";
  a.field_type = field_type::Date{};
  FieldDef b;
  b.ident = "b";
  b.field_type = field_type::Memo{};
  const std::vector<FieldDef> fields{a, b};
  const std::vector<Identifier> idents{"b", "a"};
  EXPECT_EQ(rule_field_types(idents, fields), (std::vector<FieldType>{field_type::Memo{}, field_type::Date{}}));
  const std::vector<Identifier> stale{"a", "gone"};
  auto refused = rule_field_types(stale, fields);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "no field 'gone'");
}

}  // namespace unique_messages_test
}  // namespace velk::core::schema_change
