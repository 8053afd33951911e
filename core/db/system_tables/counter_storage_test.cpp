// Counter storage with its history of prefixes, field catalog rows and their constraints.
#include "core/db/system_tables/counter_storage.hpp"

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/value/name_filters.hpp"

namespace velk::core::db {
namespace counter_storage_test {

using testing::TestFolder;

FieldMetaRow number_field(std::string field = "no") {
  return FieldMetaRow{"orders", std::move(field), "Number",     "text",      "{\"kind\":\"text\"}",
                      3,        std::nullopt,     std::nullopt, std::nullopt};
}

Counter counter(std::string letters, std::int64_t next) { return Counter{1, 1, std::move(letters), 4, next}; }

class CounterStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = create_database_file(folder / "c.vlk", "C");
    ASSERT_TRUE(made);
    db = std::move(made->connection);
    ASSERT_TRUE(db.exec("INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('orders', 'Orders')"));
    ASSERT_TRUE(insert_field_meta(db, number_field()));
  }
  std::optional<std::string> stored() {
    auto text = db.first_text("SELECT counts FROM _sys_field_meta WHERE field_ident = 'no'");
    EXPECT_TRUE(text);
    return *text;
  }
  TestFolder folder;
  Connection db;
};

TEST_F(CounterStorage, TheFirstCounterAddsTheColumn) {
  ASSERT_FALSE(*has_counts_column(db));
  ASSERT_TRUE(store_counter(db, number_field(), counter("A", 12)));
  EXPECT_TRUE(*has_counts_column(db));
  EXPECT_EQ(stored(), "{\"digits\":4,\"letters\":\"A\",\"next\":12,\"start\":1,\"step\":1}");
  EXPECT_EQ(*read_counter(db, "orders", "no"), counter("A", 12));
}

TEST_F(CounterStorage, NothingToClearWritesNothing) {
  ASSERT_TRUE(store_counter(db, number_field(), std::nullopt));
  EXPECT_FALSE(*has_counts_column(db));
  EXPECT_EQ(*read_counter(db, "orders", "no"), std::nullopt);
  EXPECT_EQ(*read_counter_checked(db, "orders", "no", "A"), std::nullopt);
}

TEST_F(CounterStorage, PrefixesAreRememberedAndNeverLowered) {
  ASSERT_TRUE(store_counter(db, number_field(), counter("A", 12)));
  ASSERT_TRUE(store_counter(db, number_field(), counter("INV", 30)));
  EXPECT_EQ(stored(), "{\"digits\":4,\"letters\":\"INV\",\"next\":30,\"start\":1,\"step\":1,\"was\":{\"A\":12}}");
  ASSERT_TRUE(store_counter(db, number_field(), counter("A", 5)));  // below what A reached
  EXPECT_EQ(*read_counter_history(db, "orders", "no"), (CounterHistory{{"A", 12}, {"INV", 30}}));
  ASSERT_TRUE(store_counter(db, number_field(), counter("B", 1)));
  EXPECT_EQ(*read_counter_checked(db, "orders", "no", "A"), 12);
  EXPECT_EQ(*read_counter_checked(db, "orders", "no", "INV"), 30);
  EXPECT_EQ(*read_counter_checked(db, "orders", "no", "a"), std::nullopt);

  // Removing the counter keeps the history alone.
  ASSERT_TRUE(store_counter(db, number_field(), std::nullopt));
  EXPECT_EQ(stored(), "{\"was\":{\"A\":12,\"B\":1,\"INV\":30}}");
  EXPECT_EQ(*read_counter(db, "orders", "no"), std::nullopt);
  EXPECT_EQ(*read_counter_checked(db, "orders", "no", "B"), 1);
}

TEST_F(CounterStorage, RemovingACounterWithoutHistoryStoresNull) {
  ASSERT_TRUE(store_counter(db, number_field(), Counter{1, 1, "", 0, std::nullopt}));
  EXPECT_EQ(stored(), "{\"start\":1,\"step\":1}");
  ASSERT_TRUE(store_counter(db, number_field(), std::nullopt));
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(CounterStorage, AFieldWithoutACatalogRowGetsOne) {
  ASSERT_TRUE(store_counter(db, number_field("ref"), counter("R", 2)));
  auto row = db.first_text(
      "SELECT display_name || '|' || type_tag || '|' || counts FROM _sys_field_meta "
      "WHERE field_ident = 'ref'");
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(**row, "Number|text|{\"digits\":4,\"letters\":\"R\",\"next\":2,\"start\":1,\"step\":1}");
}

TEST_F(CounterStorage, MalformedTextReadsAsNothing) {
  ASSERT_TRUE(store_counter(db, number_field(), counter("A", 3)));
  for (const char* text : {"not json", "[1,2]", "{\"was\":{\"A\":\"x\"}}", "{\"start\":\"1\",\"step\":1}"}) {
    ASSERT_TRUE(db.run("UPDATE _sys_field_meta SET counts = ?1 WHERE field_ident = 'no'", text));
    EXPECT_EQ(*read_counter(db, "orders", "no"), std::nullopt) << text;
    EXPECT_TRUE(read_counter_history(db, "orders", "no")->empty()) << text;
  }
  ASSERT_TRUE(store_counter(db, number_field(), counter("A", 4)));
  EXPECT_EQ(*read_counter(db, "orders", "no"), counter("A", 4));
}

TEST(FieldMeta, ConstraintClausesAreNamedByPosition) {
  const bool fixed[] = {true, false, true};
  std::vector<std::size_t> asked;
  auto clauses = column_constraints_sql("orders", "qty", fixed, [&](std::size_t position) {
    asked.push_back(position);
    return velk::Expected<std::string, CoreError>("qty > " + std::to_string(position));
  });
  ASSERT_TRUE(clauses);
  EXPECT_EQ(*clauses, (std::vector<std::string>{"CONSTRAINT \"chk_orders_qty_0\" CHECK (qty > 0)",
                                                "CONSTRAINT \"chk_orders_qty_2\" CHECK (qty > 2)"}));
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 2}));
  auto refused = column_constraints_sql("t", "f", fixed, [](std::size_t position) {
    if (position == 2)
      return velk::Expected<std::string, CoreError>(std::unexpected(CoreError::invalid("no such field")));
    return velk::Expected<std::string, CoreError>("1");
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "no such field");
  EXPECT_TRUE(column_constraints_sql("t", "f", {}, nullptr)->empty());
}

TEST(FieldMeta, ColumnAffinity) {
  const std::pair<const char*, FieldKind> cases[] = {
      {"BIGINT", FieldKind::integer},   {"int", FieldKind::integer},
      {"POINT", FieldKind::integer},    {"DOUBLE PRECISION", FieldKind::number},
      {"FLOAT", FieldKind::number},     {"real", FieldKind::number},
      {"VARCHAR(20)", FieldKind::text}, {"NUMERIC", FieldKind::text},
      {"DECIMAL", FieldKind::text},     {"BOOLEAN", FieldKind::text},
      {"DATE", FieldKind::text},        {"", FieldKind::text},
  };
  for (const auto& [declared, kind] : cases) {
    EXPECT_EQ(column_affinity(declared), field_type_of(kind)) << declared;
  }
}

TEST(FieldMeta, RowsAreWrittenAsGivenAndOnlyOnce) {
  TestFolder folder;
  auto made = create_database_file(folder / "m.vlk", "M");
  ASSERT_TRUE(made);
  const Connection& db = made->connection;
  ASSERT_TRUE(db.exec("INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('orders', 'Orders')"));
  FieldMetaRow row = number_field("qty");
  row.rules_json = "[{\"rule\":\"between\"}]";
  ASSERT_TRUE(insert_field_meta(db, row));
  auto stored = db.first_text(
      "SELECT display_order || '|' || coalesce(formula, 'NULL') || '|' || rules || "
      "'|' || coalesce(formatting, 'NULL') FROM _sys_field_meta");
  EXPECT_EQ(**stored, "3|NULL|[{\"rule\":\"between\"}]|NULL");
  auto twice = insert_field_meta(db, row);
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().as<errors::Sqlite>(), nullptr);
}

struct NamedField {
  std::string ident;
  std::string display_name;
};
struct Entry {
  std::string name;
  int n;
};

TEST(NameFilters, KeepOnlyWhatMatches) {
  const std::vector<NamedField> fields = {{"sent", "Sent"}, {"from", "From"}, {"to", "To"}};
  using Names = std::optional<std::vector<std::string>>;
  EXPECT_EQ(all_fields_or_none(Names({"sent", "from"}), fields), Names({"sent", "from"}));
  EXPECT_EQ(all_fields_or_none(Names({"sent", "cc"}), fields), std::nullopt);
  EXPECT_EQ(all_fields_or_none(Names(std::vector<std::string>{}), fields), Names(std::vector<std::string>{}));
  EXPECT_EQ(all_fields_or_none(Names(), fields), std::nullopt);
  EXPECT_EQ(all_fields_or_none(Names({"a"}), std::vector<NamedField>{}), std::nullopt);

  EXPECT_EQ(take_if_named(std::optional<Entry>(Entry{"Main", 1}), "Main")->n, 1);
  EXPECT_FALSE(take_if_named(std::optional<Entry>(Entry{"Main", 1}), "main"));
  EXPECT_FALSE(take_if_named(std::optional<Entry>(), "Main"));

  EXPECT_EQ(field_display_name_or(&fields[0], "x"), "Sent");
  EXPECT_EQ(field_display_name_or<NamedField>(nullptr, ""), "");
  EXPECT_EQ(field_display_name_or<NamedField>(nullptr, "as sent"), "as sent");
}

}  // namespace counter_storage_test
}  // namespace velk::core::db
