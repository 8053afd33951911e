// Matching messages to records: the address index, the target records and their labels, what is
// filed already, and the reach of one record, on a small database with a quote inside its names.
#include "core/mail/message_matching.hpp"

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::mail {
namespace message_matching_test {

// A customer table and a field whose identifiers hold a double quote: every name is quoted.
constexpr const char* setup =
    "CREATE TABLE \"t_cu\"\"st\" (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "name TEXT, \"e\"\"mail\" TEXT, code TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_cu\"st', 'Customers');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_cu\"st', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_cu\"st', 'e\"mail', 'E-mail', 'text', '{\"kind\":\"text\"}', 2),"
    " ('t_cu\"st', 'code', 'Code', 'text', '{\"kind\":\"text\"}', 3);"
    "INSERT INTO \"t_cu\"\"st\" (\"_id\", name, \"e\"\"mail\", code) VALUES"
    " (1, '  Ann  ', 'Ann Smith <ANN@Example.COM>; second@example.com', 'A-1'),"
    " (2, '', 'shared@example.com, ann@example.com', 'bob@example.com'),"
    " (3, NULL, 42, NULL),"
    " (4, 'Dora', 'shared@example.com', '');";

struct MessageMatching : ::testing::Test {
  testing::TestFolder folder;
  std::optional<Database> db;
  MessageTable setup_of_table;

  void SetUp() override {
    auto made = create_database_file(folder / "m.vlk", "M");
    ASSERT_TRUE(made) << made.error().text();
    db.emplace(std::move(*made));
    ASSERT_TRUE(c().exec(setup));
    setup_of_table.table = "t_mail";
    setup_of_table.customers = "t_cu\"st";
    setup_of_table.addresses = {address_source::Field{"e\"mail"}, address_source::Field{"gone"},
                                address_source::Field{"e\"mail"}};
    setup_of_table.label = "name";
  }
  const Connection& c() { return db->connection; }
};

TEST_F(MessageMatching, AddressIndexFindsEachRecordOnceInTheOrderMet) {
  auto index = message_addresses(c(), setup_of_table, std::nullopt, {});
  ASSERT_TRUE(index) << index.error().text();
  EXPECT_EQ(index->at("ann@example.com"), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(index->at("second@example.com"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(index->at("shared@example.com"), (std::vector<std::int64_t>{2, 4}));
  EXPECT_FALSE(index->contains("ann")) << "the display name gives nothing";
  EXPECT_EQ(index->size(), 3u) << "the number in record 3 gives no address";

  auto filtered = message_addresses(c(), setup_of_table, std::string("\"_id\" <> 2"), {});
  ASSERT_TRUE(filtered);
  EXPECT_EQ(filtered->at("ann@example.com"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(filtered->at("shared@example.com"), (std::vector<std::int64_t>{4}));
}

TEST_F(MessageMatching, TargetRecordsAndTheirLabels) {
  const std::vector<std::string> by_code{"code"};
  const std::vector<std::int64_t> ids{1, 2, 3, 4, 99};
  auto records = matched_records(c(), setup_of_table, by_code, ids, std::nullopt, {});
  ASSERT_TRUE(records) << records.error().text();
  ASSERT_EQ(records->size(), 4u) << "a record that is not there is left out";
  EXPECT_EQ(records->at(1).label, "Ann");
  EXPECT_EQ(records->at(2).label, "bob@example.com") << "an empty label falls back to the key";
  EXPECT_EQ(records->at(3).label, "#3");
  EXPECT_EQ(records->at(1).key_values, (std::vector<Value>{Value::text("A-1")}));
  EXPECT_TRUE(all_values_blank(records->at(4).key_values));
  EXPECT_FALSE(all_values_blank(records->at(1).key_values));

  auto hidden = matched_records(c(), setup_of_table, by_code, ids, std::nullopt, {"code", "name"});
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->at(1).label, "#1") << "hidden label and key give the record number";
  const std::vector<std::string> by_id{"_id"};
  auto numbered = matched_records(c(), setup_of_table, by_id, ids, std::string("\"_id\" <> 4"), {"name"});
  ASSERT_TRUE(numbered);
  EXPECT_EQ(numbered->at(2).label, "2");
  EXPECT_FALSE(numbered->contains(4)) << "outside the row filter";

  const std::vector<std::string> gone{"gone"};
  auto none = matched_records(c(), setup_of_table, gone, {}, std::nullopt, {});
  ASSERT_TRUE(none) << "no ids: nothing is read, not even the key fields";
  EXPECT_TRUE(none->empty());
  auto unknown = matched_records(c(), setup_of_table, gone, ids, std::nullopt, {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "no field 'gone'");
}

TEST_F(MessageMatching, ManyIdsAreReadInBatches) {
  ASSERT_TRUE(
      c().exec("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
               "INSERT INTO \"t_cu\"\"st\" (\"_id\", name) SELECT i, 'n' || i FROM n"));
  std::vector<std::int64_t> ids;
  for (std::int64_t i = 1; i <= 1201; ++i) ids.push_back(i);
  const std::vector<std::string> by_id{"_id"};
  auto records = matched_records(c(), setup_of_table, by_id, ids, std::nullopt, {});
  ASSERT_TRUE(records);
  EXPECT_EQ(records->size(), 1201u);
  EXPECT_EQ(records->at(1201).label, "n1201");
}

TEST(AllValuesBlank, NullAndBlankTextOnly) {
  EXPECT_TRUE(all_values_blank({}));
  const std::vector<Value> blank{Value::null(), Value::text("   ")};
  EXPECT_TRUE(all_values_blank(blank));
  const std::vector<Value> zero{Value::null(), Value::integer(0)};
  EXPECT_FALSE(all_values_blank(zero)) << "a zero is a value, not a blank";
}

TEST(RecordLabelText, KeyValuesInTheirOwnWords) {
  const std::vector<Value> values{Value::null(),        Value::text("  x "),       Value::integer(-5), Value::number(2),
                                  Value::boolean(true), Value::date("2025-01-02"), Value::text(" ")};
  EXPECT_EQ(record_label_text(values, 7), "x -5 Number(2.0) Boolean(true) Date(\"2025-01-02\")");
  EXPECT_EQ(record_label_text(std::vector<Value>{Value::null()}, 7), "#7");
}

TEST(KeyText, KindsAndPositionsStayApart) {
  using V = std::vector<Value>;
  EXPECT_NE(filed_key_text(V{Value::integer(5)}), filed_key_text(V{Value::text("5")}));
  EXPECT_NE(filed_key_text(V{Value::text("a;"), Value::text("b")}),
            filed_key_text(V{Value::text("a"), Value::text(";b")}));
  EXPECT_EQ(filed_key_text(V{Value::text("a"), Value::integer(1)}),
            filed_key_text(V{Value::text("a"), Value::integer(1)}));
}

TEST(FiledIndex, SameMessageByIdOrByItsTexts) {
  FiledIndex index;
  const std::string key = filed_key_text(std::vector<Value>{Value::integer(1)});
  EXPECT_TRUE(index.note_filed(key, message_identity("abc@x", "2025-07-01 09:30:00", "Ann@x", "Hi")));
  struct Case {
    std::string name;
    MessageIdentity identity;
    bool filed;
  };
  const Case cases[] = {
      {"same id in brackets and mixed case", message_identity(" <ABC@x> ", "other", "ann@x", "Hi"), true},
      {"same id, other sent and subject", message_identity("abc@x", "other", "ann@x", "Other"), false},
      {"no id, same texts", message_identity("", " 2025-07-01 09:30:00 ", "ANN@X", "Hi"), true},
      {"no id, other subject", message_identity("", "2025-07-01 09:30:00", "ann@x", "Hi again"), false},
      {"no id, the sender named with others after it",
       message_identity("", "2025-07-01 09:30:00", "Ann <ann@x>, Bob <bob@x>", "Hi"), true},
      {"no id, another sender first", message_identity("", "2025-07-01 09:30:00", "bob@x, ann@x", "Hi"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(index.already_filed(key, c.identity), c.filed) << c.name;
  EXPECT_FALSE(index.already_filed(filed_key_text(std::vector<Value>{Value::integer(2)}),
                                   message_identity("abc@x", "2025-07-01 09:30:00", "ann@x", "Hi")))
      << "another record";
  EXPECT_FALSE(index.note_filed(key, message_identity("abc@x", "2025-07-01 09:30:00", "ann@x", "Hi")))
      << "a second copy is found already there";
}

TEST_F(MessageMatching, RecordInReachUnderTheFilter) {
  EXPECT_EQ(record_in_reach(c(), "t_cu\"st", 2, std::nullopt), true);
  EXPECT_EQ(record_in_reach(c(), "t_cu\"st", 2, std::string("\"_id\" <> 2")), false);
  EXPECT_EQ(record_in_reach(c(), "t_cu\"st", 99, std::nullopt), false);
}

}  // namespace message_matching_test
}  // namespace velk::core::mail
