// Look-ups by name over field lists, and list copies with one entry changed.
#include "core/schema/names/name_lookups.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"
#include "core/schema_change/change_reason.hpp"

namespace velk::core::schema {
namespace name_lookups_test {

FieldDef field(std::string ident, std::string name, FieldType type = field_type::Text{}) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(name);
  f.field_type = type;
  return f;
}

const std::vector<FieldDef> fields{field("f1", "Name"), field("f2", "Record number", field_type::Integer{}),
                                   field("f3", "Paid", field_type::Boolean{})};

TEST(DisplayNamesOf, UnknownIdentStandsForItself) {
  const std::vector<std::string> idents{"f3", "gone", "_id"};
  EXPECT_EQ(display_names_of(idents, fields), (std::vector<std::string>{"Paid", "gone", "_id"}));
}

TEST(SideFieldNames, RecordIdIsRecordNumber) {
  const std::vector<std::string> idents{"_id", "f1", "f2"};
  EXPECT_EQ(side_field_names(idents, fields), (std::vector<std::string>{"Record number", "Name", "Record number"}));
}

TEST(ColumnTypes, RecordIdIsWholeNumberAndMissingNameRefuses) {
  const std::vector<std::string> good{"_id", "f3"};
  auto types = column_types(good, fields);
  ASSERT_TRUE(types.has_value());
  EXPECT_EQ(*types, (std::vector<FieldType>{field_type::Integer{}, field_type::Boolean{}}));
  const std::vector<std::string> bad{"_id", "nope", "f1"};
  auto refused = column_types(bad, fields);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "no field 'nope'");
}

TEST(RegisteredValues, NoneForNamesNotRegistered) {
  const std::map<std::string, int, std::less<>> registered{{"a", 1}, {"b", 2}};
  const std::vector<std::string> names{"b", "x", "a"};
  EXPECT_EQ(registered_values(std::span<const std::string>(names), registered),
            (std::vector<std::optional<int>>{2, std::nullopt, 1}));
}

TEST(RowValues, ReadsEachColumnWithItsTypeAndRefusesPastTheRow) {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db.has_value());
  auto stmt = db->prepare("SELECT 'skip', 5, 1, NULL");
  ASSERT_TRUE(stmt.has_value());
  auto stepped = stmt->step();
  ASSERT_TRUE(stepped.has_value() && *stepped);
  const std::vector<FieldType> types{field_type::Integer{}, field_type::Boolean{}, field_type::Text{}};
  auto values = row_values(*stmt, 1, types);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(*values, (std::vector<Value>{Value::integer(5), Value::boolean(true), Value::null()}));
  const std::vector<FieldType> too_many(4, field_type::Integer{});
  auto past = row_values(*stmt, 1, too_many);
  ASSERT_FALSE(past.has_value());
  EXPECT_NE(past.error().text().find("column index 4 is out of range"), std::string::npos) << past.error().text();
}

TEST(FieldsAfterChange, ClearsTheFormulaOfTheChangedFieldOnly) {
  std::vector<FieldDef> given = fields;
  given[0].calculated = true;
  given[0].formula = "1";
  given[0].summarises = true;
  given[2].calculated = true;
  given[2].formula = "true";
  const std::vector<FieldDef> after = fields_after_change(given, "f1");
  EXPECT_FALSE(after[0].formula.has_value());
  EXPECT_FALSE(after[0].calculated);
  EXPECT_FALSE(after[0].summarises);
  EXPECT_EQ(after[0].display_name, "Name");
  EXPECT_EQ(after[2], given[2]);
  EXPECT_EQ(fields_after_change(given, "nothing"), given);
}

TEST(DistinctEntries, FirstPlaceKept) {
  const std::vector<std::vector<std::string>> lists{{"a", "b"}, {"b", "c"}, {}};
  EXPECT_EQ(distinct_entries(std::span<const std::vector<std::string>>(lists)),
            (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ZeroPositions, CountedOverTheWholeChain) {
  const std::vector<std::uint8_t> list{1, 0, 0};
  EXPECT_EQ(zero_positions(std::nullopt, list, std::nullopt, {}), (std::vector<std::uint64_t>{1, 2}));
  const std::vector<std::uint8_t> last{0};
  EXPECT_EQ(zero_positions(std::uint8_t{0}, list, std::vector<std::uint8_t>{1, 0}, last),
            (std::vector<std::uint64_t>{0, 2, 3, 5, 6}));
}

TEST(NamedChangeReason, FirstOtherFieldByItsName) {
  const std::vector<Identifier> ab{"f1", "f3"};
  auto reason = schema_change::named_change_reason(ab, "f1", fields);
  ASSERT_TRUE(reason.has_value());
  EXPECT_EQ(reason->text, "'Paid'");
  EXPECT_EQ(reason->said, said("change.named", {{"field", "Paid"}}));
  const std::vector<Identifier> aa{"f1", "f1"};
  EXPECT_FALSE(schema_change::named_change_reason(aa, "f1", fields).has_value());
  const std::vector<Identifier> gone{"f1", "old"};
  EXPECT_EQ(schema_change::named_change_reason(gone, "f1", fields)->text, "'old'");
}

}  // namespace name_lookups_test
}  // namespace velk::core::schema
