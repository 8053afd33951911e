// The relationship listing and related-records pages through the engine: what each kind of
// caller sees of the far table, key conversion, sorting and paging, and the join index.
#include <fmt/format.h>

#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"
#include "core/relate/join_index.hpp"

namespace velk::core::engine {
namespace relate_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
namespace K = kinds;

// People gain a mentor (a self-join on code) and Cy, who has no code. Orders join people by
// text code; bands by pay, a decimal against the integer salary; an order's qty against a
// person's record id. The reader cannot see an order's note; the clerk sees orders above one.
constexpr const char* relate_setup =
    "ALTER TABLE t_people ADD COLUMN mentor TEXT;"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_people', 'mentor', 'Mentor', 'text', '{\"kind\":\"text\"}', 4);"
    "UPDATE t_people SET mentor = 'a' WHERE \"_id\" = 2;"
    "INSERT INTO t_people (\"_id\", name, salary, code, mentor) VALUES (3, 'Cy', 20, NULL, 'a');"
    "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "who TEXT, qty INTEGER, note TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders'), ('t_bands', 'Bands');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_orders', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2),"
    " ('t_orders', 'note', 'Note', 'text', '{\"kind\":\"text\"}', 3),"
    " ('t_bands', 'pay', 'Pay', 'decimal', '{\"kind\":\"decimal\",\"scale\":2}', 1);"
    "INSERT INTO t_orders (\"_id\", who, qty, note, \"_created_by\") VALUES (1, 'a', 3, 'Ann', 'Ada'), (2, 'a', 1, 'x', NULL),"
    " (3, 'b', 4, 'Bob', NULL), (4, 'a', 2, 'y', NULL), (5, NULL, 2, NULL, NULL);"
    "CREATE TABLE t_bands (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, pay INTEGER);"
    "INSERT INTO t_bands (\"_id\", pay) VALUES (1, 1000), (2, 1050), (3, 2000), (4, 1000);"
    "INSERT INTO _sys_permissions (role_id, table_ident, can_read, row_filter, field_access) VALUES"
    " (3, 't_orders', 1, NULL, '{\"note\":\"hidden\"}'), (3, 't_bands', 1, NULL, NULL),"
    " (4, 't_orders', 1, 'qty > 1', NULL);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders'),"
    " (2, 'Elsewhere', 't_orders', 't_bands'), (3, 'Mentor', 't_people', 't_people'), (4, 'Pay', 't_people', 't_bands'),"
    " (5, 'ById', 't_orders', 't_people'), (6, 'ByNote', 't_people', 't_orders'), (7, 'broken', 't_people', 't_gone'),"
    " (8, 'lost field', 't_people', 't_orders');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES"
    " (1, 0, 'code', 'who'), (2, 0, 'qty', 'pay'), (3, 0, 'code', 'mentor'), (4, 0, 'salary', 'pay'),"
    " (5, 0, 'qty', '_id'), (6, 0, 'name', 'note'), (7, 0, 'code', 'x'), (8, 0, 'code', 'gone');";

struct RelateCommands : EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(relate_setup));
  }
  Answer related(const Caller& who, std::string rel, std::string table, std::int64_t id, std::vector<SortKey> sort = {},
                 std::uint64_t offset = 0, std::uint32_t limit = 50) {
    return run(who,
               Command::make<K::related_rows>({std::move(rel), std::move(table), id, std::move(sort), offset, limit}));
  }
  static std::vector<std::int64_t> ids_of(const RowPage& p) {
    std::vector<std::int64_t> out;
    for (const Row& r : p.rows) out.push_back(r.id);
    return out;
  }
  std::string error_text(const Answer& a) { return a ? "" : command_error_text(a.error()); }
  bool index_exists(std::string_view name) {
    auto n = db().first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?1", name);
    return n && n->value_or(0) > 0;
  }
};

TEST_F(RelateCommands, ListingNamesBothSidesAndLeavesOutWhatHasGone) {
  const Answer a = run(t::reader_caller, Command::make<K::list_relationships>({}));
  ASSERT_TRUE(a) << error_text(a);
  const auto& list = data_of<ResponseKind::relationships>(*a);
  std::vector<std::string> names;
  for (const Related& r : list) names.push_back(r.relationship.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ById", "ByNote", "Elsewhere", "Mentor", "Orders", "Pay"}))
      << "ordered without regard to case; a gone table or key field leaves a relationship out";
  const Related& by_id = list[0];
  EXPECT_EQ(by_id.from_table_name, "Orders");
  EXPECT_EQ(by_id.to_field_names, std::vector<std::string>{"Record number"});
  EXPECT_EQ(by_id.to_many, Several::one) << "the record id picks one person";
  EXPECT_EQ(by_id.from_many, Several::several);
  const Related& orders = list[4];
  EXPECT_EQ(orders.from_field_names, std::vector<std::string>{"Code"});
  EXPECT_EQ(orders.to_table_name, "Orders");
  EXPECT_EQ(orders.to_many, Several::several);
  EXPECT_EQ(said_key(related(t::full_caller, "broken", "t_people", 1)), "join.noSuch");
  EXPECT_EQ(said_key(related(t::full_caller, "lost field", "t_people", 1)), "join.noSuch");
}

TEST_F(RelateCommands, PagesFollowTheRelationshipWithinBothSights) {
  struct Case {
    const char* what;
    const Caller* who;
    std::string rel, table;
    std::int64_t id;
    std::vector<SortKey> sort;
    std::string want;  // a said key, or "" for the ids below
    std::vector<std::int64_t> ids{};
    std::vector<std::string> columns{};
  };
  const std::vector<std::string> order_fields{"who", "qty", "note"};
  const std::vector<std::string> people_fields{"name", "salary", "code", "mentor"};
  const Case cases[] = {
      {"full rights, text keys",
       &t::full_caller,
       "Orders",
       "t_people",
       1,
       {{"qty", false}},
       "",
       {2, 4, 1},
       order_fields},
      {"from the other side", &t::full_caller, "Orders", "t_orders", 3, {}, "", {2}, people_fields},
      {"a hidden far field is left out", &t::reader_caller, "Orders", "t_people", 1, {}, "", {1, 2, 4}, {"who", "qty"}},
      {"sorting by a hidden far field",
       &t::reader_caller,
       "Orders",
       "t_people",
       1,
       {{"note", false}},
       "schema.noSuchField"},
      {"a hidden far key", &t::reader_caller, "ByNote", "t_people", 1, {}, "join.noKeyField"},
      {"the far row filter", &t::clerk_caller, "Orders", "t_people", 1, {}, "", {1, 4}, order_fields},
      {"a near record outside the filter", &t::clerk_caller, "Orders", "t_people", 2, {}, "sight.noSuchRecord"},
      {"no such near record", &t::full_caller, "Orders", "t_people", 99, {}, "sight.noSuchRecord"},
      {"a far table the role cannot read", &t::clerk_caller, "Pay", "t_people", 1, {}, "denied.read"},
      {"a near key the role hides", &t::reader_caller, "Pay", "t_people", 1, {}, "join.noKeyField"},
      {"a missing relationship", &t::full_caller, "Ghost", "t_people", 1, {}, "join.noSuch"},
      {"a table on neither side", &t::full_caller, "Elsewhere", "t_people", 1, {}, "join.notFrom"},
      {"whole numbers against exact amounts", &t::full_caller, "Pay", "t_people", 1, {}, "", {1, 4}, {"pay"}},
      {"no band at that pay", &t::full_caller, "Elsewhere", "t_orders", 2, {}, "", {}, {"pay"}},
      {"a number against the record id", &t::full_caller, "ById", "t_orders", 1, {}, "", {3}, people_fields},
      {"a self-join goes from its from side",
       &t::full_caller,
       "Mentor",
       "t_people",
       1,
       {{"name", true}},
       "",
       {3, 2},
       people_fields},
      {"a null key joins nothing", &t::full_caller, "Orders", "t_people", 3, {}, "", {}, order_fields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = related(*c.who, c.rel, c.table, c.id, c.sort);
    if (!c.want.empty()) {
      EXPECT_EQ(said_key(a), c.want) << error_text(a);
    } else {
      ASSERT_TRUE(a) << error_text(a);
      const RowPage& page = data_of<ResponseKind::rows>(*a);
      EXPECT_EQ(ids_of(page), c.ids);
      EXPECT_EQ(page.columns, c.columns);
      EXPECT_EQ(page.total, c.ids.size());
      EXPECT_EQ(page.table_total, c.ids.size());
      for (const Row& r : page.rows) EXPECT_EQ(r.values.size(), c.columns.size());
    }
  }
}

TEST_F(RelateCommands, RefusalsNameWhatTheyRefuse) {
  const Answer astray = related(t::full_caller, "Elsewhere", "t_people", 1);
  EXPECT_EQ(error_text(astray), "invalid request: 'Elsewhere' does not join anything to 't_people'")
      << "the ident, not the display name";
  const Said* said = error_said(astray.error());
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->params.at("table"), "t_people");
  EXPECT_EQ(error_text(related(t::clerk_caller, "Orders", "t_people", 2)),
            "invalid request: there is no record 2 in 'People' that you can see");
}

TEST_F(RelateCommands, NumbersOfDifferentScalesMeetByValue) {
  ASSERT_TRUE(db().exec(
      "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (9, 'Back', 't_bands', 't_people');"
      "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field)"
      " VALUES (9, 0, 'pay', 'salary');"));
  const Answer whole = related(t::full_caller, "Back", "t_bands", 3);
  ASSERT_TRUE(whole) << error_text(whole);
  EXPECT_EQ(ids_of(data_of<ResponseKind::rows>(*whole)), (std::vector<std::int64_t>{2, 3})) << "20.00 meets 20";
  const Answer fraction = related(t::full_caller, "Back", "t_bands", 2);
  ASSERT_TRUE(fraction) << error_text(fraction);
  EXPECT_TRUE(data_of<ResponseKind::rows>(*fraction).rows.empty()) << "10.50 meets no whole number";
  const Answer forth = related(t::full_caller, "Pay", "t_people", 2);
  ASSERT_TRUE(forth) << error_text(forth);
  EXPECT_EQ(ids_of(data_of<ResponseKind::rows>(*forth)), (std::vector<std::int64_t>{3})) << "20 meets 20.00";
}

TEST_F(RelateCommands, PagesAreClampedAndTogetherListEachRecordOnce) {
  auto page = [&](std::uint64_t offset, std::uint32_t limit, std::vector<SortKey> sort = {{"qty", true}}) {
    const Answer a = related(t::full_caller, "Orders", "t_people", 1, std::move(sort), offset, limit);
    EXPECT_TRUE(a) << error_text(a);
    return a ? data_of<ResponseKind::rows>(*a) : RowPage{};
  };
  EXPECT_EQ(ids_of(page(0, 0)), std::vector<std::int64_t>{1}) << "a limit of 0 is served as 1";
  EXPECT_EQ(ids_of(page(0, 5000)), (std::vector<std::int64_t>{1, 4, 2}));
  const RowPage second = page(1, 2);
  EXPECT_EQ(ids_of(second), (std::vector<std::int64_t>{4, 2}));
  EXPECT_EQ(second.offset, 1u);
  EXPECT_EQ(second.total, 3u);
  const RowPage past = page(7, 10);
  EXPECT_TRUE(past.rows.empty());
  EXPECT_EQ(past.offset, 7u) << "the offset as asked";
  EXPECT_EQ(past.total, 3u);
  EXPECT_TRUE(page(std::numeric_limits<std::uint64_t>::max(), 10).rows.empty());
  // Deep pages sort text by its key; the records are the same.
  EXPECT_TRUE(page(1991, 10, {{"note", false}}).rows.empty());
  EXPECT_EQ(ids_of(page(0, 10, {{"who", false}, {"note", true}})), (std::vector<std::int64_t>{4, 2, 1}));
  // Equal sort keys come in record-id order.
  EXPECT_EQ(ids_of(page(0, 10, {{"who", false}})), (std::vector<std::int64_t>{1, 2, 4}));
  const RowPage first = page(0, 1, {});
  ASSERT_EQ(first.rows.size(), 1u);
  EXPECT_EQ(first.rows[0].audit.created_by, "Ada") << "the audit columns come with each row";

  const Answer null_key = related(t::full_caller, "Orders", "t_people", 3, {}, 5, 10);
  ASSERT_TRUE(null_key);
  EXPECT_EQ(data_of<ResponseKind::rows>(*null_key).offset, 0u) << "a record without keys answers the first page";
}

TEST_F(RelateCommands, ListingMakesSureOfTheFarJoinIndex) {
  ASSERT_TRUE(related(t::full_caller, "Orders", "t_people", 1));
  EXPECT_TRUE(index_exists("idx_t_orders_who_join"));
  ASSERT_TRUE(related(t::full_caller, "ById", "t_orders", 1));
  EXPECT_FALSE(index_exists("idx_t_people__id_join")) << "the record id is already the key";
  ASSERT_TRUE(db().exec("DROP INDEX idx_t_orders_who_join"));
  ASSERT_TRUE(related(t::full_caller, "Orders", "t_people", 3));
  EXPECT_FALSE(index_exists("idx_t_orders_who_join")) << "a record without keys touches no index";

  struct Case {
    const char* what;
    const char* existing;  // an index made beforehand
    bool made;             // whether the join index is created beside it
  };
  const Case cases[] = {
      {"none yet", "", true},
      {"a plain index on the keys serves", "CREATE INDEX my_pay ON t_bands (pay, \"_id\")", false},
      {"one that compares without case does not", "CREATE INDEX my_pay ON t_bands (pay COLLATE NOCASE)", true},
      {"nor a partial one", "CREATE INDEX my_pay ON t_bands (pay) WHERE pay > 0", true},
      {"nor one that leads with another column", "CREATE INDEX my_pay ON t_bands (\"_version\", pay)", true},
  };
  const Side bands{"t_bands", {"pay"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(db().exec("DROP INDEX IF EXISTS my_pay; DROP INDEX IF EXISTS idx_t_bands_pay_join"));
    if (*c.existing != '\0') {
      ASSERT_TRUE(db().exec(c.existing));
    }
    ensure_join_index(db(), bands);
    EXPECT_EQ(index_exists("idx_t_bands_pay_join"), c.made);
  }
  // Nothing to index, or nothing that can be: quietly nothing.
  ensure_join_index(db(), Side{"t_gone", {"x"}});
  ensure_join_index(db(), Side{"t_bands", {"missing"}});
  ensure_join_index(db(), Side{"t_bands", {}});
  EXPECT_FALSE(index_exists("idx_t_gone_x_join"));
  EXPECT_FALSE(index_exists("idx_t_bands_missing_join"));
  EXPECT_EQ(join_index_name(Side{"orders", {"customer", "year"}}), "idx_orders_customer_year_join");
}

TEST_F(RelateCommands, EveryKeyPairMustMatch) {
  ASSERT_TRUE(db().exec(
      "INSERT INTO t_orders (\"_id\", who, qty) VALUES (6, 'b', 20), (7, 'a', 20);"
      "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (9, 'Two', 't_people', 't_orders');"
      "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field)"
      " VALUES (9, 0, 'code', 'who'), (9, 1, 'salary', 'qty');"));
  const Answer a = related(t::full_caller, "Two", "t_people", 2);
  ASSERT_TRUE(a) << error_text(a);
  EXPECT_EQ(ids_of(data_of<ResponseKind::rows>(*a)), std::vector<std::int64_t>{6});
  EXPECT_TRUE(index_exists("idx_t_orders_who_qty_join"));
}

}  // namespace relate_handlers_test
}  // namespace velk::core::engine
