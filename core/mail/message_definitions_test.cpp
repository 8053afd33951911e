// Stored message-table definitions: absent tables, unreadable texts, saving again, remembered names.
#include "core/mail/message_definitions.hpp"

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/schema_change/add_table.hpp"

namespace velk::core::mail {
namespace message_definitions_test {

FieldDef text_field(std::string ident, std::string name, std::int64_t order) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(name);
  f.field_type = field_type::Text{};
  f.display_order = order;
  return f;
}

struct MessageDefinitions : ::testing::Test {
  testing::TestFolder folder;
  std::optional<Database> db;

  void SetUp() override {
    auto made = create_database_file(folder / "m.vlk", "M");
    ASSERT_TRUE(made) << made.error().text();
    db.emplace(std::move(*made));
    for (const char* name : {"mail", "people"}) {
      TableDef t;
      t.ident = name;
      t.display_name = name;
      t.fields = {text_field("subject", "Subject", 0)};
      ASSERT_TRUE(schema_change::add_table(*db, t));
    }
  }

  const Connection& c() { return db->connection; }

  static MessageTable setup_of(std::string table) {
    MessageTable t;
    t.table = std::move(table);
    t.customers = "people";
    t.relationship = "gone";
    t.fields = {"s", "f", "t", "c", "subject", "x", "a", "m"};
    t.addresses = {address_source::Field{"subject"}};
    t.kept_originals = KeptOriginals{1, 2};
    return t;
  }
};

TEST_F(MessageDefinitions, NoTableReadsAsNoSetUp) {
  EXPECT_EQ(*read_message_definition(c(), "mail"), std::nullopt);
  EXPECT_TRUE(read_message_definitions(c())->empty());
  EXPECT_EQ(part_field_name(c(), "mail", "sent", "s"), "s");
}

TEST_F(MessageDefinitions, UnreadableTextsAreLeftOutAndTheRestKeepTheirOrder) {
  ASSERT_TRUE(save_message_definition(c(), setup_of("mail")));
  ASSERT_TRUE(save_message_definition(c(), setup_of("people")));
  ASSERT_TRUE(c().exec("UPDATE _sys_messages SET created_at = '2000-01-0' || ((table_ident = 'mail') + 1)"));
  auto both = read_message_definitions(c());
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].table, "people");
  // The kept originals are answered with a listing, never stored; the names seen are.
  EXPECT_FALSE((*both)[0].kept_originals);
  EXPECT_EQ((*both)[0].names, (std::map<std::string, std::string>{{"subject", "Subject"}}));
  for (const char* bad : {"{\"table\":", "[]", "{\"table\":\"mail\"}"}) {
    ASSERT_TRUE(c().run("UPDATE _sys_messages SET definition = ?1 WHERE table_ident = 'people'", std::string(bad)));
    EXPECT_EQ(*read_message_definition(c(), "people"), std::nullopt) << bad;
    ASSERT_EQ(read_message_definitions(c())->size(), 1u) << bad;
  }
  auto stored = c().first_text("SELECT definition FROM _sys_messages WHERE table_ident = 'mail'");
  ASSERT_TRUE(c().run("UPDATE _sys_messages SET definition = ?1 WHERE table_ident = 'people'", **stored + " x"));
  EXPECT_EQ(*read_message_definition(c(), "people"), std::nullopt);
}

TEST_F(MessageDefinitions, SavingAgainKeepsWhenItWasFirstSetUpAndRemembersGoneFields) {
  ASSERT_TRUE(save_message_definition(c(), setup_of("mail")));
  ASSERT_TRUE(c().exec("UPDATE _sys_messages SET created_at = 'then', updated_at = 'then'"));
  MessageTable again = setup_of("mail");
  again.customers = "mail";
  ASSERT_TRUE(save_message_definition(c(), again));
  EXPECT_EQ(**c().first_text("SELECT created_at || customers FROM _sys_messages"), "thenmail");
  EXPECT_NE(**c().first_text("SELECT updated_at FROM _sys_messages"), "then");

  ASSERT_TRUE(c().exec("UPDATE _sys_field_meta SET display_name = 'Topic' WHERE table_ident = 'mail'"));
  ASSERT_TRUE(refresh_part_names(c()));
  EXPECT_EQ(remembered_part_name(c(), "mail", "subject"), std::optional<std::string>("Topic"));
  ASSERT_TRUE(c().exec("DELETE FROM _sys_field_meta WHERE table_ident = 'mail'; ALTER TABLE mail DROP COLUMN subject"));
  EXPECT_EQ(part_field_name(c(), "mail", "subject", "subject"), "Topic");
  EXPECT_EQ(part_field_name(c(), "mail", "from", "f"), "f");
}

}  // namespace message_definitions_test
}  // namespace velk::core::mail
