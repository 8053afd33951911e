// Worksheets through the engine on a real file: saving with its checks, renames carried through
// pins and the designs that open a worksheet, pins, usage by rights, and running one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/design_store/stored_design.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/query/query_pins.hpp"

namespace velk::core::engine {
namespace query_handlers_test {

namespace t = velk::core::testing;

Total total(std::string field, Summary s) { return Total{std::move(field), s, std::nullopt, std::nullopt}; }
Query by_name() { return Query{"t_people", {"name"}, {total("salary", Summary::sum)}, std::nullopt, {}}; }
Step open_summary(std::string name) { return step::OpenSummary{std::move(name)}; }
item::Button button_of(std::vector<Step> steps) { return item::Button{"Go", {}, std::move(steps)}; }

struct QueryCommands : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(
        "ALTER TABLE t_people ADD COLUMN born TEXT; ALTER TABLE t_people ADD COLUMN note TEXT;"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_people', 'born', 'Born', 'date', '{\"kind\":\"date\"}', 4),"
        " ('t_people', 'note', 'Note', 'memo', '{\"kind\":\"memo\"}', 5);"
        "INSERT INTO t_people (\"_id\", name, salary, code) VALUES (3, 'ann', 5, 'c'), (4, 'Cy', 7, 'd');"
        "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
        "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, who TEXT);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1);"
        "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders');"
        "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'who');"));
  }

  Answer save(std::string name, Query q, std::optional<std::string> rename_from = std::nullopt) {
    return run(t::full_caller,
               Command::make<kinds::save_query>({std::move(name), std::move(q), std::move(rename_from)}));
  }
  std::vector<std::string> names(const Caller& who = t::full_caller) {
    auto a = run(who, Command::make<kinds::list_queries>({}));
    EXPECT_TRUE(a) << command_error_text(a.error());
    std::vector<std::string> out;
    if (a) {
      for (const SavedQuery& q : t::data_of<ResponseKind::queries>(*a)) out.push_back(q.name);
    }
    return out;
  }
  Answer pin(CommandKind kind, std::string name, const Caller& who = t::full_caller) {
    if (kind == kinds::pin_query) return run(who, Command::make<kinds::pin_query>({std::move(name)}));
    return run(who, Command::make<kinds::unpin_query>({std::move(name)}));
  }
  std::vector<std::string> stored_pins() { return *read_pin_list(db(), query_pin_key); }
  Answer tabulate(Query q, const Caller& who = t::full_caller) {
    return run(who, Command::make<kinds::run_query>({std::move(q)}));
  }
  template <class... Args>
  void put(std::string_view sql, const Args&... args) {
    ASSERT_TRUE(db().run(sql, args...)) << sql;
  }
  std::string stored(std::string_view table, std::string_view name) {
    return db().first_text(fmt::format("SELECT definition FROM {} WHERE name = ?1", table), name)->value_or("");
  }
};

TEST_F(QueryCommands, SavingChecksTheNameTheTableAndTheTotals) {
  ASSERT_TRUE(save("  Sales ", by_name()));
  ASSERT_TRUE(save("sales", by_name()));
  EXPECT_EQ(names(), (std::vector<std::string>{"Sales", "sales"}));
  Query dated = by_name();
  dated.summaries = {total("born", Summary::sum)};
  Query least_memo = by_name();
  least_memo.summaries = {total("note", Summary::least)};
  Query nothing{"t_people", {}, {}, std::nullopt, {}};
  Query through = by_name();
  through.find = Find{{FindRequest{{Criterion{.field = "who", .via = "Orders", .test = test::Empty{}}}, false}}};
  Query grouped_by_id = by_name();
  grouped_by_id.group_by = {"_id"};
  const struct {
    const char* what;
    std::string name;
    Query query;
    std::optional<std::string> rename_from;
    std::string key;
  } cases[] = {
      {"a blank name", "   ", by_name(), {}, "design.queryNeedsName"},
      {"a sum of dates", "X", dated, {}, "design.cannotTotal"},
      {"the least of a memo", "X", least_memo, {}, "design.cannotTotal"},
      {"nothing to show", "X", nothing, {}, "design.queryNothingToShow"},
      {"a find through a relationship", "X", through, {}, "design.findThroughNotKept"},
      {"the record number", "X", grouped_by_id, {}, "schema.noSuchField"},
      {"a taken name", "Sales", by_name(), {}, "design.queryTaken"},
      {"a rename onto a taken name", "sales", by_name(), "Sales", "design.queryTaken"},
      {"a rename of nothing kept", "Free", by_name(), "Missing", "design.noQueryKept"},
  };
  for (const auto& c : cases) EXPECT_EQ(t::said_key(save(c.name, c.query, c.rename_from)), c.key) << c.what;
  EXPECT_EQ(names(), (std::vector<std::string>{"Sales", "sales"}));
  Query counted{"t_people", {}, {total("note", Summary::count)}, std::nullopt, {}};
  EXPECT_TRUE(save("Counted", counted)) << "a count takes any field";
  Query least_text = by_name();
  least_text.summaries = {total("name", Summary::least)};
  EXPECT_TRUE(save("Least", least_text));
  // The same name as rename_from only replaces the definition.
  ASSERT_TRUE(save("Least", counted, " Least"));
  EXPECT_EQ(stored("_sys_queries", "Least"), json::to_text(counted));
}

TEST_F(QueryCommands, ARenameCarriesThePinsAndTheStepsThatOpenIt) {
  ASSERT_TRUE(save("Sales", by_name()));
  ASSERT_TRUE(pin(kinds::pin_query, "Sales"));
  Form main{"Main", 96, {}, std::nullopt, std::nullopt};
  main.items.push_back(button_of({open_summary("Sales"), step::OnlyIf{"1", Boxed<Step>(open_summary("Sales"))}}));
  put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_orders', 'Main', ?1)", design_text(main));
  Macro go{"Go", {open_summary("Sales")}, std::nullopt};
  put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Go', ?1)", design_text(go));
  Report award{};
  award.name = "Award";
  award.table = "t_people";
  Form face{"Award", 96, {}, std::nullopt, std::nullopt};
  face.items.push_back(button_of({open_summary("Sales")}));
  award.layout = layout::Certificate{face};
  put("INSERT INTO _sys_reports (name, definition) VALUES ('Award', ?1)", design_text(award));
  put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Torn', '[')");

  ASSERT_TRUE(save("Takings", by_name(), "Sales"));
  EXPECT_EQ(stored_pins(), std::vector<std::string>{"Takings"});
  auto form = json::from_text<Form>(stored("_sys_forms", "Main"));
  ASSERT_TRUE(form);
  const auto& steps = std::get<item::Button>(form->items[0]).steps;
  EXPECT_EQ(steps[0], open_summary("Takings"));
  EXPECT_EQ(*steps[1].as<step::OnlyIf>()->variable_step, open_summary("Sales")) << "nested steps are not visited";
  EXPECT_NE(stored("_sys_macros", "Go").find("Takings"), std::string::npos);
  EXPECT_NE(stored("_sys_reports", "Award").find("Takings"), std::string::npos);
  EXPECT_EQ(stored("_sys_forms", "Torn"), "[");
}

TEST_F(QueryCommands, PinsFollowDeletesAndRefuseWhatIsNotSaved) {
  ASSERT_TRUE(save("Sales", by_name()));
  ASSERT_TRUE(save("Ages", by_name()));
  EXPECT_EQ(t::said_key(pin(kinds::pin_query, "Nothing")), "design.noQueryToPin");
  ASSERT_TRUE(pin(kinds::pin_query, "Sales"));
  auto twice = pin(kinds::pin_query, "Sales");
  ASSERT_TRUE(twice);
  EXPECT_EQ(t::data_of<ResponseKind::pins>(*twice).queries, std::vector<std::string>{"Sales"});
  ASSERT_TRUE(pin(kinds::pin_query, "Ages"));
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::delete_query>({"Sales"})));
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::delete_query>({"Never saved"})));
  EXPECT_EQ(stored_pins(), std::vector<std::string>{"Ages"});
  ASSERT_TRUE(save("Sales", by_name()));
  auto board = pin(kinds::unpin_query, "Nothing pinned");
  ASSERT_TRUE(board);
  EXPECT_EQ(t::data_of<ResponseKind::pins>(*board).queries, std::vector<std::string>{"Ages"})
      << "saved again, not pinned";
}

TEST_F(QueryCommands, UsageShowsOnlyFormsOfTablesTheCallerReads) {
  ASSERT_TRUE(save("Sales", by_name()));
  Form twice{"Twice", 96, {}, std::nullopt, std::nullopt};
  twice.items.push_back(button_of({open_summary("Sales")}));
  twice.items.push_back(button_of({open_summary("Sales")}));
  put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Twice', ?1)", design_text(twice));
  Form lines = twice;
  lines.name = "Lines";
  put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_orders', 'Lines', ?1)", design_text(lines));
  Macro go{"Go", {open_summary("Sales")}, std::nullopt};
  put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Go', ?1)", design_text(go));
  auto usage = [&](const Caller& who) {
    auto a = run(who, Command::make<kinds::query_usage>({" Sales "}));
    EXPECT_TRUE(a) << command_error_text(a.error());
    return a ? t::data_of<ResponseKind::query_usage>(*a).forms : std::vector<FormOnTable>{};
  };
  EXPECT_EQ(usage(t::full_caller), (std::vector<FormOnTable>{{"Lines", "Orders"}, {"Twice", "People"}}));
  EXPECT_EQ(usage(t::reader_caller), (std::vector<FormOnTable>{{"Twice", "People"}}));
}

TEST_F(QueryCommands, RunningGroupsTotalsAndSortsByColumn) {
  Query q{"t_people",
          {"name"},
          {total("salary", Summary::sum), total("salary", Summary::count)},
          std::nullopt,
          {SortBy{"salary", true}, SortBy{"code", false}}};
  auto a = tabulate(q);
  ASSERT_TRUE(a) << command_error_text(a.error());
  const QueryRun& ran = t::data_of<ResponseKind::tabulated>(*a);
  ASSERT_EQ(ran.columns.size(), 3u);
  EXPECT_EQ(ran.columns[0].label, "Name");
  EXPECT_EQ(ran.columns[2].field_type, FieldType{field_type::Integer{}});
  // Groups by the stored value, so Ann and ann are two; sorted by the first total over salary.
  ASSERT_EQ(ran.rows.size(), 4u);
  EXPECT_EQ(ran.rows[0][1], Value::integer(20));
  EXPECT_EQ(ran.rows[3], (std::vector<Value>{Value::text("ann"), Value::integer(5), Value::integer(1)}));
  EXPECT_FALSE(ran.truncated);

  Query none{"t_people",
             {},
             {total("salary", Summary::count), total("salary", Summary::sum), total("salary", Summary::average)},
             Find{{FindRequest{{Criterion{.field = "name", .test = test::Is{Value::text("Nobody")}}}, false}}},
             {}};
  auto empty = tabulate(none);
  ASSERT_TRUE(empty) << command_error_text(empty.error());
  EXPECT_EQ(t::data_of<ResponseKind::tabulated>(*empty).rows,
            (std::vector<std::vector<Value>>{{Value::integer(0), Value::integer(0), Value::null()}}));
}

TEST_F(QueryCommands, AThousandGroupsFitAndOneMoreIsCut) {
  ASSERT_TRUE(
      db().exec("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 1997) "
                "INSERT INTO t_people (\"_id\", name, salary) SELECT i, 'p' || i, i FROM n"));
  Query q{"t_people", {"salary"}, {total("salary", Summary::count)}, std::nullopt, {SortBy{"salary", false}}};
  auto a = tabulate(q);
  ASSERT_TRUE(a) << command_error_text(a.error());
  EXPECT_EQ(t::data_of<ResponseKind::tabulated>(*a).rows.size(), 1000u);
  EXPECT_TRUE(t::data_of<ResponseKind::tabulated>(*a).truncated);
  // Four salaries of the fixture and 996 here: exactly the answer's limit.
  ASSERT_TRUE(db().exec("DELETE FROM t_people WHERE \"_id\" > 1996"));
  auto fits = tabulate(q);
  ASSERT_TRUE(fits);
  EXPECT_EQ(t::data_of<ResponseKind::tabulated>(*fits).rows.size(), 1000u);
  EXPECT_FALSE(t::data_of<ResponseKind::tabulated>(*fits).truncated);
}

TEST_F(QueryCommands, RunningKeepsToWhatTheCallerSees) {
  Query by_salary{"t_people", {"salary"}, {total("name", Summary::count)}, std::nullopt, {}};
  EXPECT_EQ(t::said_key(tabulate(by_salary, t::reader_caller)), "schema.noSuchField");
  // A find on a hidden field would sort the records by it: refused before anything runs.
  Query counted{"t_people",
                {},
                {total("name", Summary::count)},
                Find{{FindRequest{{Criterion{.field = "salary", .test = test::MoreThan{Value::integer(15)}}}, false}}},
                {}};
  EXPECT_EQ(t::said_key(tabulate(counted, t::reader_caller)), "denied.searchHidden");
  auto full = tabulate(counted);
  ASSERT_TRUE(full);
  EXPECT_EQ(t::data_of<ResponseKind::tabulated>(*full).rows[0][0], Value::integer(1));
  // The clerk's row filter leaves Bob out, whatever the query's find.
  Query all{"t_people", {}, {total("name", Summary::count)}, std::nullopt, {}};
  auto clerk = tabulate(all, t::clerk_caller);
  ASSERT_TRUE(clerk) << command_error_text(clerk.error());
  EXPECT_EQ(t::data_of<ResponseKind::tabulated>(*clerk).rows[0][0], Value::integer(3));
}

}  // namespace query_handlers_test
}  // namespace velk::core::engine
