// Saving and deleting relationships through the engine on a real file: the checks in order, twins,
// replacing by name, the designs a save or a removal rewrites, join indexes and views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/design/grid.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/mail/message_definitions.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"

namespace velk::core::engine {
namespace relationship_changes_test {

namespace t = velk::core::testing;
using t::data_of;
using t::said_key;
namespace K = kinds;

// Orders hold one field of each kind; Bands a pay. People are joined to their orders by code,
// and a summary field counts across that join.
constexpr const char* joins_setup =
    "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "who TEXT, qty INTEGER, note TEXT, placed TEXT, at TEXT, price INTEGER, weight REAL, paid INTEGER, tag TEXT);"
    "CREATE TABLE t_bands (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, pay INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders'), ('t_bands', 'Bands');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_orders', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2),"
    " ('t_orders', 'note', 'Note', 'memo', '{\"kind\":\"memo\"}', 3),"
    " ('t_orders', 'placed', 'Placed', 'date', '{\"kind\":\"date\"}', 4),"
    " ('t_orders', 'at', 'At', 'timestamp', '{\"kind\":\"timestamp\"}', 5),"
    " ('t_orders', 'price', 'Price', 'decimal', '{\"kind\":\"decimal\",\"scale\":2}', 6),"
    " ('t_orders', 'weight', 'Weight', 'number', '{\"kind\":\"number\"}', 7),"
    " ('t_orders', 'paid', 'Paid', 'boolean', '{\"kind\":\"boolean\"}', 8),"
    " ('t_orders', 'tag', 'Tag', 'text', '{\"kind\":\"text\",\"max_len\":5}', 9),"
    " ('t_bands', 'pay', 'Pay', 'integer', '{\"kind\":\"integer\"}', 1);"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order, formula)"
    " VALUES ('t_people', 'n_orders', 'Order count', 'integer', '{\"kind\":\"integer\"}', 9, 'countof(oRDERS)');"
    "INSERT INTO t_orders (who, qty) VALUES ('a', 3), ('a', 1), ('b', 4);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'who');";

Relationship join(std::string name, std::string from, std::vector<std::string> from_fields, std::string to,
                  std::vector<std::string> to_fields) {
  return Relationship{std::move(name), Side{std::move(from), std::move(from_fields)},
                      Side{std::move(to), std::move(to_fields)}};
}

const Relationship orders_join = join("Orders", "t_people", {"code"}, "t_orders", {"who"});

struct RelationshipChanges : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(joins_setup));
  }

  Answer save(const Relationship& rel, const Caller& who = t::full_caller) {
    return run(who, Command::make<K::save_relationship>({rel}));
  }
  Answer remove(std::string name, bool take, const Caller& who = t::full_caller) {
    return run(who, Command::make<K::delete_relationship>({std::move(name), take}));
  }

  void put(std::string_view sql, const std::string& a, const std::string& b) {
    auto done = db().run(sql, a, b);
    ASSERT_TRUE(done) << sql << ": " << done.error().message;
  }
  void form(const std::string& table, const Form& f) { form(table, f.name, design_text(f)); }
  void form(const std::string& table, const std::string& name, const std::string& definition) {
    auto done =
        db().run("INSERT INTO _sys_forms (table_ident, name, definition, updated_at) VALUES (?1, ?2, ?3, '2000-01-01')",
                 table, name, definition);
    ASSERT_TRUE(done) << done.error().message;
  }
  void report(const Report& r) {
    put("INSERT INTO _sys_reports (name, definition, updated_at) VALUES (?1, ?2, '2000-01-01')", r.name,
        design_text(r));
  }

  std::vector<std::string> lines(std::string_view sql) {
    std::vector<std::string> out;
    auto stmt = db().prepare(sql);
    EXPECT_TRUE(stmt);
    if (!stmt) return out;
    while (stmt->step().value_or(false)) out.push_back(stmt->column_is_null(0) ? "NULL" : stmt->column_text(0));
    return out;
  }
  // The stored relationships with their pairs, one line per pair.
  std::vector<std::string> pairs() {
    return lines(
        "SELECT r.name || ' ' || r.from_table || '.' || f.from_field || '=' || r.to_table || '.' || f.to_field || ' @' "
        "|| f.position FROM _sys_relationships r JOIN _sys_relationship_fields f ON f.relationship = r.id "
        "ORDER BY r.name, f.position");
  }
  // Everything a save or a removal may write, to tell that a refused or failed one wrote nothing.
  std::string dump() {
    std::string out;
    for (const char* sql :
         {"SELECT id || name || from_table || to_table || created_at FROM _sys_relationships ORDER BY id",
          "SELECT relationship || position || from_field || to_field FROM _sys_relationship_fields ORDER BY 1",
          "SELECT table_ident || name || definition || updated_at FROM _sys_forms ORDER BY id",
          "SELECT name || definition || updated_at FROM _sys_reports ORDER BY id",
          "SELECT table_ident || field_ident FROM _sys_field_meta ORDER BY 1",
          "SELECT type || name FROM sqlite_schema ORDER BY name"}) {
      for (const std::string& line : lines(sql)) out += line + "\n";
    }
    return out;
  }
  bool has_index(std::string_view name) {
    auto n = db().first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?1", name);
    return n && n->value_or(0) > 0;
  }
  std::string error_text(const Answer& a) { return a ? "" : command_error_text(a.error()); }
  std::string param(const Answer& a, std::string_view name) {
    const Said* s = a ? nullptr : error_said(a.error());
    if (s == nullptr) return "(no said)";
    for (const auto& [k, v] : s->params) {
      if (k == name) return v;
    }
    return "(none)";
  }
  bool schema_changed_since(std::uint64_t seq) {
    for (const NewsEntry& e : engine->news) {
      if (e.seq > seq && e.notice == Notice(notice::SchemaChanged{})) return true;
    }
    return false;
  }
};

TEST_F(RelationshipChanges, ChecksRefuseTheFirstProblemInOrderAndWriteNothing) {
  struct Case {
    const char* what;
    Relationship rel;
    std::string want;  // a said key, or "" for a save that goes through
    std::vector<std::pair<std::string, std::string>> params{};
  };
  const std::vector<std::string> nine(9, "who");
  const std::vector<std::string> eight(8, "who");
  std::vector<std::string> eight_misspelt(8, "code");
  eight_misspelt.back() = "cdoe";
  const Case cases[] = {
      {"a name of spaces only", join(" \t ", "t_people", {"code"}, "t_orders", {"who"}), "join.needsName"},
      {"a name of wide and no-break spaces", join("\u00a0\u3000", "t_people", {"code"}, "t_orders", {"who"}),
       "join.needsName"},
      {"an empty name on a missing table: the tables come first", join("", "t_gone", {"a"}, "t_orders", {"who"}),
       "schema.noSuchTable"},
      {"no to fields", join("J", "t_people", {"code"}, "t_orders", {}), "join.needsFields"},
      {"no fields at all", join("J", "t_people", {}, "t_orders", {}), "join.needsFields"},
      {"two from fields and one to field",
       join("J", "t_people", {"code", "name"}, "t_orders", {"who"}),
       "join.unpaired",
       {{"fromCount", "2"}, {"from", "People"}, {"toCount", "1"}, {"to", "Orders"}}},
      {"nine pairs", join("J", "t_people", nine, "t_orders", nine), "join.tooMany", {{"max", "8"}}},
      {"nine from fields and eight to fields", join("J", "t_people", nine, "t_orders", eight), "join.unpaired"},
      {"eight pairs pass the count and reach the fields",
       join("J", "t_people", eight_misspelt, "t_orders", eight),
       "schema.noSuchField",
       {{"field", "cdoe"}, {"table", "People"}}},
      {"a misspelt from field before an incomparable pair",
       join("J", "t_people", {"nmae", "salary"}, "t_orders", {"who", "who"}),
       "schema.noSuchField",
       {{"field", "nmae"}, {"table", "People"}}},
      {"a misspelt to field",
       join("J", "t_people", {"code"}, "t_orders", {"wh"}),
       "schema.noSuchField",
       {{"field", "wh"}, {"table", "Orders"}}},
      {"the record number with whole numbers", join("J", "t_people", {"_id"}, "t_orders", {"qty"}), ""},
      {"the record number with exact amounts", join("J", "t_people", {"_id"}, "t_orders", {"price"}), ""},
      {"the record number with text",
       join("J", "t_people", {"_id"}, "t_orders", {"who"}),
       "join.incomparable",
       {{"fromField", "Record number"}, {"fromHolds", "whole numbers"}, {"toField", "Who"}, {"toHolds", "text"}}},
      {"text with long text", join("J", "t_people", {"code"}, "t_orders", {"note"}), ""},
      {"a text of some length with text", join("J", "t_people", {"name"}, "t_orders", {"tag"}), ""},
      {"numbers with whole numbers", join("J", "t_orders", {"weight"}, "t_people", {"salary"}), ""},
      {"a date with a timestamp",
       join("J", "t_orders", {"placed"}, "t_orders", {"at"}),
       "join.incomparable",
       {{"fromHolds", "dates"}, {"toHolds", "dates and times"}, {"from", "Orders"}, {"to", "Orders"}}},
      {"yes or no with whole numbers",
       join("J", "t_orders", {"paid"}, "t_orders", {"qty"}),
       "join.incomparable",
       {{"fromHolds", "yes or no"}, {"toHolds", "whole numbers"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string before = dump();
    const Answer a = save(c.rel);
    if (c.want.empty()) {
      ASSERT_TRUE(a) << error_text(a);
      EXPECT_EQ(data_of<ResponseKind::relationship>(*a).relationship, c.rel);
      continue;
    }
    EXPECT_EQ(said_key(a), c.want) << error_text(a);
    for (const auto& [name, value] : c.params) EXPECT_EQ(param(a, name), value) << name;
    EXPECT_EQ(dump(), before) << "a refusal writes nothing";
  }
}

TEST_F(RelationshipChanges, RefusalTextsNameEachCountBesideItsTable) {
  const Answer unpaired = save(join("J", "t_people", {"code", "name"}, "t_orders", {"who"}));
  EXPECT_EQ(
      error_text(unpaired),
      "invalid request: the fields are matched in pairs, and this has 2 on the 'People' side and 1 on the 'Orders' side");
  const Answer kinds = save(join("J", "t_orders", {"placed"}, "t_orders", {"at"}));
  EXPECT_EQ(
      error_text(kinds),
      "invalid request: 'Placed' in 'Orders' holds dates, and 'At' in 'Orders' holds dates and times — their values cannot match");
  EXPECT_EQ(param(kinds, "toHoldsKey"), "holds.timestamp") << "each part carries the message of its type";
}

TEST_F(RelationshipChanges, TwinsAreRefusedEitherWayRoundAndSavingTheSameOneAgainReplacesIt) {
  struct Case {
    const char* what;
    Relationship rel;
    std::string want;
    std::string from_name{}, to_name{};
  };
  const Case cases[] = {
      {"the same sides under another name", join("Buyers", "t_people", {"code"}, "t_orders", {"who"}), "join.twin",
       "People", "Orders"},
      {"the sides swapped", join("Buyers", "t_orders", {"who"}, "t_people", {"code"}), "join.twin", "Orders", "People"},
      {"a name differing only in case", join("orders", "t_people", {"code"}, "t_orders", {"who"}), "join.twin",
       "People", "Orders"},
      {"the same relationship again", orders_join, ""},
      {"its name with blanks around it", join("  Orders ", "t_people", {"code"}, "t_orders", {"who"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string before = dump();
    const Answer a = save(c.rel);
    if (!c.want.empty()) {
      EXPECT_EQ(said_key(a), c.want);
      EXPECT_EQ(param(a, "twin"), "Orders");
      EXPECT_EQ(param(a, "from"), c.from_name);
      EXPECT_EQ(param(a, "to"), c.to_name);
      EXPECT_EQ(dump(), before);
      continue;
    }
    ASSERT_TRUE(a) << error_text(a);
    EXPECT_EQ(pairs(), std::vector<std::string>{"Orders t_people.code=t_orders.who @0"});
    EXPECT_EQ(lines("SELECT count(*) FROM _sys_relationships"), std::vector<std::string>{"1"})
        << "one row for the name";
  }
  EXPECT_EQ(
      error_text(save(join("Buyers", "t_people", {"code"}, "t_orders", {"who"}))),
      "invalid request: 'Orders' already joins 'People' to 'Orders' on those fields. One join is enough: a formula or a panel can "
      "use 'Orders' — or rename it, if the name is what you want to change.");
}

TEST_F(RelationshipChanges, SavingByANameReplacesItsPairsAndAnswersTheListing) {
  const std::uint64_t seq = engine->notice_seq;
  const Answer a = save(join(" Orders ", "t_people", {"code", "name"}, "t_orders", {"who", "note"}));
  ASSERT_TRUE(a) << error_text(a);
  EXPECT_EQ(pairs(), (std::vector<std::string>{"Orders t_people.code=t_orders.who @0",
                                               "Orders t_people.name=t_orders.note @1"}));
  const Related& r = data_of<ResponseKind::relationship>(*a);
  EXPECT_EQ(r.relationship, join("Orders", "t_people", {"code", "name"}, "t_orders", {"who", "note"}));
  EXPECT_EQ(r.from_table_name, "People");
  EXPECT_EQ(r.to_table_name, "Orders");
  EXPECT_EQ(r.from_field_names, (std::vector<std::string>{"Code", "Name"}));
  EXPECT_EQ(r.to_field_names, (std::vector<std::string>{"Who", "Note"}));
  EXPECT_EQ(r.from_many, Several::one) << "code is unique";
  EXPECT_EQ(r.to_many, Several::several);
  EXPECT_TRUE(schema_changed_since(seq));

  const Answer other = save(join("Bands", "t_bands", {"_id"}, "t_people", {"salary"}));
  ASSERT_TRUE(other) << error_text(other);
  EXPECT_EQ(data_of<ResponseKind::relationship>(*other).from_field_names, std::vector<std::string>{"Record number"});
  EXPECT_EQ(data_of<ResponseKind::relationship>(*other).from_many, Several::one);
  EXPECT_EQ(pairs().size(), 3u) << "another name adds a relationship";
}

TEST_F(RelationshipChanges, ASaveRebuildsTheViewsOfSummariesOverIt) {
  ASSERT_TRUE(db().exec("DROP VIEW IF EXISTS \"_view_t_people\""));
  ASSERT_TRUE(save(orders_join));
  EXPECT_EQ(lines("SELECT n_orders FROM \"_view_t_people\" ORDER BY \"_id\""), (std::vector<std::string>{"2", "1"}));
}

TEST_F(RelationshipChanges, JoinIndexesAreMadeForNewSidesAndDroppedWhenNoneUsesThem) {
  ASSERT_TRUE(save(orders_join));
  EXPECT_TRUE(has_index("idx_t_orders_who_join"));
  EXPECT_FALSE(has_index("idx_t_people_code_join")) << "the unique index on code already serves";
  ASSERT_TRUE(save(join("Tags", "t_orders", {"who"}, "t_orders", {"tag"})));
  EXPECT_TRUE(has_index("idx_t_orders_tag_join"));

  ASSERT_TRUE(save(join("Orders", "t_people", {"name"}, "t_orders", {"note"})));
  EXPECT_TRUE(has_index("idx_t_people_name_join"));
  EXPECT_TRUE(has_index("idx_t_orders_note_join"));
  EXPECT_TRUE(has_index("idx_t_orders_who_join")) << "Tags still joins on who";

  ASSERT_TRUE(save(join("Tags", "t_orders", {"note"}, "t_orders", {"tag"})));
  EXPECT_FALSE(has_index("idx_t_orders_who_join")) << "no relationship joins on who any more";
  EXPECT_TRUE(has_index("idx_t_orders_tag_join"));

  ASSERT_TRUE(remove("Tags", false));
  EXPECT_FALSE(has_index("idx_t_orders_tag_join"));
  EXPECT_TRUE(has_index("idx_t_orders_note_join")) << "Orders still joins on the note";

  ASSERT_TRUE(save(join("ById", "t_people", {"_id"}, "t_orders", {"qty"})));
  EXPECT_FALSE(has_index("idx_t_people__id_join")) << "the record number is the table's key";
  EXPECT_TRUE(has_index("idx_t_orders_qty_join"));
}

TEST_F(RelationshipChanges, AJoinIndexNameTwoSidesShareIsNeverDroppedFromUnderTheOther) {
  // Table t_x on "y_z" and table t_x_y on "z" both name their join index idx_t_x_y_z_join.
  ASSERT_TRUE(db().exec(
      "CREATE TABLE t_x (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, y_z TEXT, k TEXT);"
      "CREATE TABLE t_x_y (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, z TEXT, k TEXT);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_x', 'X'), ('t_x_y', 'XY');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_x', 'y_z', 'YZ', 'text', '{\"kind\":\"text\"}', 1), ('t_x', 'k', 'K', 'text', '{\"kind\":\"text\"}', 2),"
      " ('t_x_y', 'z', 'Z', 'text', '{\"kind\":\"text\"}', 1), ('t_x_y', 'k', 'K', 'text', '{\"kind\":\"text\"}', 2);"));
  const auto index_table = [&] {
    return lines("SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = 'idx_t_x_y_z_join'");
  };
  ASSERT_TRUE(save(join("A", "t_x", {"k"}, "t_x_y", {"z"})));
  ASSERT_TRUE(save(join("B", "t_x_y", {"k"}, "t_x", {"y_z"})));
  ASSERT_EQ(index_table(), std::vector<std::string>{"t_x_y"});
  ASSERT_TRUE(remove("B", false));
  EXPECT_EQ(index_table(), std::vector<std::string>{"t_x_y"}) << "A still joins on it";
  ASSERT_TRUE(save(join("B", "t_x_y", {"k"}, "t_x", {"y_z"})));
  ASSERT_TRUE(remove("A", false));
  EXPECT_EQ(index_table(), std::vector<std::string>{"t_x_y"}) << "B's side has the same name";
  ASSERT_TRUE(remove("B", false));
  EXPECT_EQ(index_table(), std::vector<std::string>{"t_x_y"}) << "an index of another table is not B's to drop";
}

TEST_F(RelationshipChanges, ASaveClearsPanelSortsItsFarTableCannotServe) {
  const auto panel = [](std::string rel, std::string sort) {
    return item::Related{
        .relationship = std::move(rel), .columns = {}, .at = {}, .sort = SortKey{std::move(sort), false}};
  };
  Form main{"Main", 96, {}, std::nullopt, std::nullopt};
  main.items.push_back(panel("Orders", "qty"));
  main.items.push_back(panel("Orders", "pay"));
  main.items.push_back(panel("Other", "nothing"));
  form("t_people", main);
  Form plain{"Plain", 96, {panel("Orders", "pay")}, std::nullopt, std::nullopt};
  form("t_people", plain);
  form("t_people", "Broken", "{not json");
  Form lines_form{"Lines", 96, {panel("Orders", "pay")}, std::nullopt, std::nullopt};
  form("t_bands", lines_form);
  Report certificate{};
  certificate.name = "Award";
  certificate.table = "t_people";
  certificate.layout = layout::Certificate{main};
  report(certificate);
  Report list{};
  list.name = "List";
  list.table = "t_people";
  list.layout = layout::List{{ReportColumn{std::nullopt, "name", std::nullopt, 1}}, std::nullopt, {}};
  report(list);

  ASSERT_TRUE(save(join("Orders", "t_people", {"salary"}, "t_bands", {"pay"})));

  Form main_after = main;
  std::get<item::Related>(main_after.items[0]).sort.reset();
  Form lines_after = lines_form;
  std::get<item::Related>(lines_after.items[0]).sort.reset();
  Report certificate_after = certificate;
  certificate_after.layout = layout::Certificate{main_after};
  EXPECT_EQ(lines("SELECT name || ' ' || definition || ' ' || (updated_at > '2000-01-01') FROM _sys_forms ORDER BY id"),
            (std::vector<std::string>{"Main " + design_text(main_after) + " 1", "Plain " + design_text(plain) + " 0",
                                      "Broken {not json 0", "Lines " + design_text(lines_after) + " 1"}))
      << "qty is not a band's; a bands form has people at the far end, who have no pay";
  EXPECT_EQ(
      lines("SELECT name || ' ' || definition || ' ' || (updated_at > '2000-01-01') FROM _sys_reports ORDER BY id"),
      (std::vector<std::string>{"Award " + design_text(certificate_after) + " 1", "List " + design_text(list) + " 0"}));
}

TEST_F(RelationshipChanges, AFailedWriteLeavesTheOldRelationshipAndTheDesigns) {
  Form main{"Main",
            96,
            {item::Related{.relationship = "Orders", .columns = {}, .at = {}, .sort = SortKey{"nope", false}}},
            std::nullopt,
            std::nullopt};
  form("t_people", main);
  const std::string before = dump();
  engine->schema_settings.fault = [](std::size_t, std::string_view sql) {
    return sql.starts_with("UPDATE _sys_forms");
  };
  const Answer a = save(join("Orders", "t_people", {"name"}, "t_orders", {"note"}));
  engine->schema_settings.fault = nullptr;
  EXPECT_FALSE(a);
  EXPECT_EQ(dump(), before);
}

TEST_F(RelationshipChanges, OnlyAdministratorsSaveOrDeleteRelationships) {
  const std::string before = dump();
  for (const Caller* who : {&t::reader_caller, &t::clerk_caller}) {
    SCOPED_TRACE(who->name);
    EXPECT_EQ(said_key(save(join("J", "t_people", {"code"}, "t_orders", {"note"}), *who)), "denied.schema");
    EXPECT_EQ(said_key(remove("Orders", true, *who)), "denied.schema");
  }
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(save(join("J", "t_people", {"code"}, "t_orders", {"note"}), t::admin_caller));
}

// Orders are used by the summary, two list reports and two forms; a certificate's panel is no use.
struct RelationshipRemoval : RelationshipChanges {
  Form main{"Main", 96, {}, std::nullopt, std::nullopt};
  Form card{"card", 96, {}, std::nullopt, std::nullopt};
  Report lines_report{};

  void SetUp() override {
    RelationshipChanges::SetUp();
    ASSERT_TRUE(
        db().exec("CREATE TABLE _sys_grids (id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, name TEXT NOT NULL, "
                  "definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT (datetime('now')), "
                  "updated_at TEXT NOT NULL DEFAULT (datetime('now')));"));
    put("INSERT INTO _sys_grids (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "counts",
        json::to_text(Grid{"counts", {{"name", std::nullopt}, {"n_orders", std::nullopt}}}));
    main.items = {item::Field{.field = "name", .at = {}},
                  item::Related{.relationship = "Orders", .columns = {"qty"}, .at = {}},
                  item::Field{.field = "qty", .at = {}, .via = "Orders"},
                  item::Related{.relationship = "orders", .columns = {}, .at = {}}};
    form("t_people", main);
    card.items = {item::Field{.field = "name", .at = {}, .via = "Orders"}, item::Field{.field = "who", .at = {}}};
    form("t_orders", card);
    form("t_people", Form{"Plain", 96, {item::Field{.field = "name", .at = {}}}, std::nullopt, std::nullopt});
    lines_report.name = "Lines";
    lines_report.table = "t_people";
    lines_report.layout = layout::List{
        {ReportColumn{std::nullopt, "name", std::nullopt, 1}, ReportColumn{"Orders", "qty", std::nullopt, 1}},
        std::nullopt,
        {}};
    report(lines_report);
    Report only = lines_report;
    only.name = "Only";
    only.layout = layout::List{{ReportColumn{"Orders", "qty", std::nullopt, 1}}, std::nullopt, {}};
    report(only);
    Report award{};
    award.name = "Award";
    award.table = "t_people";
    award.layout = layout::Certificate{main};
    report(award);
    ASSERT_TRUE(save(orders_join));  // makes its join index and the people's view
  }
};

TEST_F(RelationshipRemoval, UsesRefuseTheRemovalInOrderAndNothingChanges) {
  const std::string before = dump();
  const Answer a = remove("Orders", false);
  EXPECT_EQ(said_key(a), "join.inUse");
  EXPECT_EQ(
      error_text(a),
      "invalid request: 'Orders' is still in use: 'Order count' on People counts across it; the report 'Lines' reads through it; "
      "the report 'Only' reads through it; the form 'card' on Orders shows a field through it; the form 'Main' "
      "on People has a panel on it. Delete those first, or delete the join and take them with it.");
  EXPECT_EQ(param(a, "name"), "Orders");
  EXPECT_EQ(param(a, "count"), "5");
  EXPECT_EQ(param(a, "uses.1Key"), "join.use.summary");
  EXPECT_EQ(param(a, "uses.1.field"), "Order count");
  EXPECT_EQ(param(a, "uses.2Key"), "join.use.report");
  EXPECT_EQ(param(a, "uses.4Key"), "join.use.formField");
  EXPECT_EQ(param(a, "uses.5Key"), "join.use.form");
  EXPECT_EQ(param(a, "uses.5.table"), "People");
  EXPECT_EQ(dump(), before);
}

TEST_F(RelationshipRemoval, TakingTheDependantsRemovesOrRewritesThemThenTheRelationship) {
  const std::uint64_t seq = engine->notice_seq;
  const Answer a = remove("Orders", true);
  ASSERT_TRUE(a) << error_text(a);
  EXPECT_TRUE(schema_changed_since(seq));
  EXPECT_TRUE(pairs().empty());
  EXPECT_TRUE(lines("SELECT field_ident FROM _sys_field_meta WHERE field_ident = 'n_orders'").empty());
  EXPECT_EQ(lines("SELECT definition FROM _sys_grids"),
            std::vector<std::string>{json::to_text(Grid{"counts", {{"name", std::nullopt}}})});
  Report lines_after = lines_report;
  std::get<layout::List>(lines_after.layout).columns.pop_back();
  Form main_after = main;
  main_after.items = {main.items[0], main.items[3]};
  Form card_after = card;
  card_after.items = {card.items[1]};
  EXPECT_EQ(lines("SELECT name || ' ' || definition FROM _sys_reports ORDER BY id"),
            (std::vector<std::string>{"Lines " + design_text(lines_after), "Award " +
                                                                               [&] {
                                                                                 Report award{};
                                                                                 award.name = "Award";
                                                                                 award.table = "t_people";
                                                                                 award.layout =
                                                                                     layout::Certificate{main};
                                                                                 return design_text(award);
                                                                               }()}))
      << "Only read nothing else; a certificate's panel is left";
  EXPECT_EQ(lines("SELECT name || ' ' || definition FROM _sys_forms ORDER BY id"),
            (std::vector<std::string>{
                "Main " + design_text(main_after), "card " + design_text(card_after),
                "Plain " + design_text(Form{
                               "Plain", 96, {item::Field{.field = "name", .at = {}}}, std::nullopt, std::nullopt})}))
      << "the panel on 'orders' is on another relationship";
  EXPECT_FALSE(has_index("idx_t_orders_who_join"));
  EXPECT_TRUE(lines("SELECT name FROM sqlite_schema WHERE name = '_view_t_people'").empty())
      << "the views are rebuilt without the summary";
}

TEST_F(RelationshipRemoval, AFailureWhileTakingDependantsLeavesEverything) {
  const std::string before = dump();
  const std::string grids = lines("SELECT definition FROM _sys_grids").front();
  engine->schema_settings.fault = [](std::size_t, std::string_view sql) {
    return sql.starts_with("UPDATE _sys_forms");
  };
  const Answer a = remove("Orders", true);
  engine->schema_settings.fault = nullptr;
  EXPECT_FALSE(a);
  EXPECT_EQ(dump(), before) << "the summary, reports and relationship are back as they were";
  EXPECT_EQ(lines("SELECT definition FROM _sys_grids").front(), grids);
}

TEST_F(RelationshipRemoval, NamesThatListNothingAreDeletedWithoutAskingAboutUses) {
  ASSERT_TRUE(db().exec(
      "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (9, 'broken', 't_people', 't_gone');"
      "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (9, 0, 'code', 'x');"));
  form(
      "t_people",
      Form{"Gone", 96, {item::Related{.relationship = "broken", .columns = {}, .at = {}}}, std::nullopt, std::nullopt});
  const std::string before = dump();
  EXPECT_TRUE(remove("Ghost", false));
  EXPECT_TRUE(remove("ORDERS", false)) << "the name is compared exactly";
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(remove("broken", false));
  EXPECT_TRUE(lines("SELECT name FROM _sys_relationships WHERE name = 'broken'").empty());
  EXPECT_TRUE(lines("SELECT position FROM _sys_relationship_fields WHERE relationship = 9").empty())
      << "its pairs go with it";
  EXPECT_EQ(lines("SELECT count(*) FROM _sys_forms WHERE name = 'Gone'"), std::vector<std::string>{"1"});
}

// A message table files through its set-up's join or reads an address through a relationship; either is
// a use, and taking the dependants leaves the set-ups as they were.
TEST_F(RelationshipChanges, MessageTablesFilingThroughARelationshipAreUses) {
  ASSERT_TRUE(save(join("Spare", "t_people", {"name"}, "t_orders", {"note"})));
  mail::MessageTable joined;
  joined.table = "t_orders";
  joined.customers = "t_people";
  joined.relationship = "Spare";
  joined.fields = {"placed", "who", "who", "who", "note", "note", "note", "tag"};
  joined.addresses = {mail::address_source::Field{"name"}};
  mail::MessageTable addressed = joined;
  addressed.table = "t_bands";
  addressed.relationship = "Orders";
  addressed.addresses = {mail::address_source::Related{"Spare", "note"}};
  for (const auto& setup : {joined, addressed}) {
    auto saved = mail::save_message_definition(db(), setup);
    ASSERT_TRUE(saved) << saved.error().text();
  }
  const std::vector<std::string> definitions =
      lines("SELECT table_ident || definition FROM _sys_messages ORDER BY table_ident");

  const Answer a = remove("Spare", false);
  EXPECT_EQ(said_key(a), "join.inUse");
  EXPECT_EQ(error_text(a),
            "invalid request: 'Spare' is still in use: the e-mail messages kept for People use it; the e-mail messages "
            "kept for People use it. Delete those first, or delete the join and take them with it.");
  EXPECT_EQ(param(a, "count"), "2");
  EXPECT_EQ(param(a, "uses.1Key"), "join.use.messages");
  EXPECT_EQ(param(a, "uses.2.table"), "People");

  const Answer taken = remove("Spare", true);
  ASSERT_TRUE(taken) << error_text(taken);
  EXPECT_EQ(pairs(), std::vector<std::string>{"Orders t_people.code=t_orders.who @0"});
  EXPECT_EQ(lines("SELECT table_ident || definition FROM _sys_messages ORDER BY table_ident"), definitions);
}

TEST_F(RelationshipChanges, ARelationshipWithoutUsesGoesWhateverTakeDependantsSays) {
  for (bool take : {false, true}) {
    SCOPED_TRACE(take);
    SetUp();
    ASSERT_TRUE(save(join("Spare", "t_people", {"name"}, "t_orders", {"note"})));
    EXPECT_TRUE(has_index("idx_t_orders_note_join"));
    const Answer a = remove("Spare", take);
    ASSERT_TRUE(a) << error_text(a);
    EXPECT_EQ(pairs(), std::vector<std::string>{"Orders t_people.code=t_orders.who @0"});
    EXPECT_FALSE(has_index("idx_t_orders_note_join"));
  }
}

}  // namespace relationship_changes_test
}  // namespace velk::core::engine
