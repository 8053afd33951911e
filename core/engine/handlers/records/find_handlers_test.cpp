// Saved finds through the engine on a real file: names stored trimmed and exact, the refusals
// that write nothing, variable criteria in their stored form, renames carried into the forms,
// certificate reports and macros written as rows here, and what find_usage shows to whom.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <sqlite3.h>

#include "core/db/files/open_database.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace find_handlers_test {

namespace t = velk::core::testing;

Criterion name_is(std::string v) { return Criterion{.field = "name", .test = test::Is{Value::text(std::move(v))}}; }
Find find_of(std::vector<Criterion> criteria, bool omit = false) {
  return Find{{FindRequest{std::move(criteria), omit}}};
}
item::Button button_of(std::vector<Step> steps) { return item::Button{"Go", {}, std::move(steps)}; }
Step run_find(std::string name) { return step::RunFind{std::move(name)}; }
Step open_people(std::optional<std::string> find) { return step::OpenTable{"t_people", std::nullopt, std::move(find)}; }

struct FindCommands : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(
        "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
        "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, who TEXT);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1);"
        "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders');"
        "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'who');"
        "CREATE TABLE IF NOT EXISTS _sys_variables (id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, "
        "definition TEXT NOT NULL);"
        "INSERT INTO _sys_variables (table_ident, definition) VALUES ('t_people', "
        "'{\"ident\":\"_var_who\",\"name\":\"Who\",\"field_type\":{\"kind\":\"text\"}}'),"
        " ('t_people', '{\"ident\":\"_var_day\",\"name\":\"Day\",\"field_type\":{\"kind\":\"date\"}}')"));
  }

  Answer save(std::string name, Find find, std::optional<std::string> rename_from = std::nullopt,
              const Caller& who = t::full_caller) {
    return run(who,
               Command::make<kinds::save_find>({"t_people", std::move(name), std::move(find), std::move(rename_from)}));
  }
  std::vector<SavedFind> list(const Caller& who = t::full_caller) {
    auto a = run(who, Command::make<kinds::list_finds>({"t_people"}));
    EXPECT_TRUE(a) << command_error_text(a.error());
    return a ? t::data_of<ResponseKind::finds>(*a) : std::vector<SavedFind>{};
  }
  std::vector<std::string> names(const Caller& who = t::full_caller) {
    std::vector<std::string> out;
    for (const SavedFind& f : list(who)) out.push_back(f.name);
    return out;
  }
  FindUsage usage(std::string name, const Caller& who = t::full_caller) {
    auto a = run(who, Command::make<kinds::find_usage>({"t_people", std::move(name)}));
    EXPECT_TRUE(a) << command_error_text(a.error());
    return a ? t::data_of<ResponseKind::find_usage>(*a) : FindUsage{};
  }
  std::string definition(std::string_view name) {
    return db().first_text("SELECT definition FROM _sys_finds WHERE name = ?1", name)->value_or("");
  }
  template <class... Args>
  void put(std::string_view sql, const Args&... args) {
    ASSERT_TRUE(db().run(sql, args...)) << sql;
  }
  std::string stored(std::string_view table, std::string_view name) {
    const std::string sql = fmt::format("SELECT definition FROM {} WHERE name = ?1", table);
    return db().first_text(sql, name)->value_or("");
  }
};

TEST_F(FindCommands, NamesAreStoredTrimmedAndExactAndListedIgnoringCase) {
  const std::vector<std::pair<std::string, std::string>> cases{{"  North \t", "North"},
                                                               {"north", "north"},
                                                               {"O'Brien \"x\"", "O'Brien \"x\""},
                                                               {"a[b]%_\\", "a[b]%_\\"},
                                                               {"Zed", "Zed"}};
  for (const auto& [given, kept] : cases) {
    auto a = save(given, find_of({name_is("Ann")}));
    ASSERT_TRUE(a) << given << ": " << command_error_text(a.error());
    EXPECT_EQ(t::data_of<ResponseKind::done>(*a), ResponseDataOf<ResponseKind::done>{});
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"a[b]%_\\", "North", "north", "O'Brien \"x\"", "Zed"}));
  EXPECT_EQ(t::said_key(save(" \t ", find_of({}))), "design.findNeedsName");
  // A rename_from of blanks saves a new find; the same name again is taken.
  EXPECT_EQ(t::said_key(save("North", find_of({}), "   ")), "design.findTaken");
  // Deleting is by the exact name, and a name not saved deletes nothing.
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::delete_find>({"t_people", "a[b]%_\\"})));
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::delete_find>({"t_people", "nothing"})));
  ASSERT_TRUE(run(t::full_caller, Command::make<kinds::delete_find>({"t_people", "NORTH"})));
  EXPECT_EQ(names(), (std::vector<std::string>{"North", "north", "O'Brien \"x\"", "Zed"}));
}

TEST_F(FindCommands, RefusalsNameTheFaultAndWriteNothing) {
  ASSERT_TRUE(save("Kept", find_of({name_is("Ann")})));
  const std::string kept = definition("Kept");
  const Criterion day_between{.field = "name", .variable = "_var_day", .test = test::Is{Value::null()}};
  const struct {
    const char* what;
    std::string name;
    Find find;
    std::optional<std::string> rename_from;
    std::string key;
  } cases[] = {
      {"a missing field",
       "New",
       find_of({Criterion{.field = "gone", .test = test::Empty{}}}),
       {},
       "schema.noSuchField"},
      {"a relationship",
       "New",
       find_of({Criterion{.field = "who", .via = "Orders", .test = test::Empty{}}}),
       {},
       "design.findThroughNotKept"},
      {"an unknown variable",
       "New",
       find_of({Criterion{.field = "name", .variable = "_var_gone", .test = test::Is{}}}),
       {},
       "variable.noSuch"},
      {"a variable of another type", "New", find_of({day_between}), {}, "variable.findTest"},
      {"a variable between",
       "New",
       find_of(
           {Criterion{.field = "name", .variable = "_var_who", .test = test::Between{Value::null(), Value::null()}}}),
       {},
       "variable.findTest"},
      {"a taken name", "Kept", find_of({}), {}, "design.findTaken"},
      {"a rename of nothing kept", "Other", find_of({}), "Missing", "design.noFindKept"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::said_key(save(c.name, c.find, c.rename_from)), c.key) << c.what;
  }
  // A value that does not convert for its field is refused with the value's own message.
  auto bad = save("New", find_of({Criterion{.field = "salary", .test = test::Is{Value::text("lots")}}}));
  EXPECT_FALSE(bad);
  EXPECT_EQ(names(), std::vector<std::string>{"Kept"});
  EXPECT_EQ(definition("Kept"), kept);
  auto missing = run(t::full_caller, Command::make<kinds::save_find>({"t_gone", "X", find_of({}), std::nullopt}));
  EXPECT_FALSE(missing);
}

TEST_F(FindCommands, VariableCriteriaAreStoredForOlderDesksAndListedUnchangedOnResave) {
  Find find{{FindRequest{{Criterion{.field = "name", .variable = "_var_who", .test = test::Contains{""}}}, false},
             FindRequest{{Criterion{.field = "salary", .test = test::MoreThan{Value::integer(5)}}}, false}}};
  auto a = save("Mine", find);
  ASSERT_TRUE(a) << command_error_text(a.error());
  const std::string first = definition("Mine");
  EXPECT_EQ(first,
            "{\"requests\":[{\"criteria\":[{\"field\":\"name\",\"variable\":\"_var_who\",\"variable_test\":{\"test\":"
            "\"contains\",\"value\":\"(the variable “Who”: needs Velkora 1.7.4)\"},\"test\":\"is\",\"value\":{\"type\":"
            "\"text\",\"value\":\"(the variable “Who”: needs Velkora 1.7.4)\"}}],\"omit\":false},{\"criteria\":[{"
            "\"field\":\"salary\",\"test\":\"more_than\",\"value\":{\"type\":\"integer\",\"value\":5}},{\"field\":"
            "\"name\",\"test\":\"is\",\"value\":{\"type\":\"text\",\"value\":\"(this find uses a variable: needs "
            "Velkora 1.7.4)\"}}],\"omit\":false}]}");
  // What the list gives (the stored form), saved again, stores the same definition.
  const std::vector<SavedFind> listed = list();
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_TRUE(save("Mine", listed[0].find, "Mine"));
  EXPECT_EQ(definition("Mine"), first);
}

TEST_F(FindCommands, AFindOnAHiddenFieldIsNotListedToTheRoleThatHidesIt) {
  ASSERT_TRUE(save("Rich", find_of({Criterion{.field = "salary", .test = test::MoreThan{Value::integer(5)}}})));
  ASSERT_TRUE(save("Named", find_of({name_is("Ann")})));
  // A criterion through a relationship names a field of the far table, whatever its ident.
  put("INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_people', 'Far', ?1)",
      design_text(find_of({Criterion{.field = "salary", .via = "Orders", .test = test::Empty{}}})));
  put("INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_people', 'Broken', '{\"requests\":7')");
  EXPECT_EQ(names(), (std::vector<std::string>{"Far", "Named", "Rich"}));
  EXPECT_EQ(names(t::reader_caller), (std::vector<std::string>{"Far", "Named"}));
}

struct FindRenames : FindCommands {
  void SetUp() override {
    FindCommands::SetUp();
    ASSERT_TRUE(save("North", find_of({name_is("Ann")})));
    Form main{"Main", 96, {}, std::nullopt, std::nullopt};
    main.items.push_back(button_of({run_find("North"), run_find("North")}));
    main.items.push_back(button_of({run_find("North")}));
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Main', ?1)", design_text(main));
    // Another table's button that runs a find of that name runs its own table's find.
    Form lines{"Lines", 96, {}, std::nullopt, std::nullopt};
    lines.items.push_back(button_of({run_find("North")}));
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_orders', 'Lines', ?1)", design_text(lines));
    Form jump{"Jump", 96, {}, std::nullopt, std::nullopt};
    jump.items.push_back(button_of({open_people("North"), step::OnlyIf{"1", {}}}));
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_orders', 'Jump', ?1)", design_text(jump));
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Torn', '{\"name\":\"Torn\",')");
    Macro go{"Go", {run_find("North")}, std::nullopt};
    put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Go', ?1)", design_text(go));
    Macro away{"Away", {open_people("North")}, std::nullopt};
    put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_orders', 'Away', ?1)", design_text(away));
    Report listed{};
    listed.name = "Listed";
    listed.table = "t_people";
    listed.layout = layout::List{{ReportColumn{std::nullopt, "name", std::nullopt, 1}}, std::nullopt, {}};
    listed.records = records::Saved{"North"};
    put("INSERT INTO _sys_reports (name, definition) VALUES ('Listed', ?1)", design_text(listed));
    Report certificate = listed;
    certificate.name = "Award";
    certificate.records = records::All{};
    Form award{"Award", 96, {}, std::nullopt, std::nullopt};
    award.items.push_back(button_of({run_find("North")}));
    certificate.layout = layout::Certificate{award};
    put("INSERT INTO _sys_reports (name, definition) VALUES ('Award', ?1)", design_text(certificate));
    put("INSERT INTO _sys_reports (name, definition) VALUES ('Bad', 'not json')");
  }
};

TEST_F(FindRenames, UsageListsEveryDesignOnceCertificatesAmongTheReports) {
  const FindUsage all = usage("  North ");
  EXPECT_EQ(all.reports, (std::vector<std::string>{"Award", "Listed"}));
  // Tables in ident order (t_orders before t_people), each table's designs by name.
  EXPECT_EQ(all.forms, (std::vector<std::string>{"Jump", "Main"}));
  EXPECT_EQ(all.macros, (std::vector<std::string>{"Away", "Go"}));
  // Orders is not the reader's to read: its designs stay out of the answer.
  const FindUsage reader = usage("North", t::reader_caller);
  EXPECT_EQ(reader.forms, std::vector<std::string>{"Main"});
  EXPECT_EQ(reader.macros, std::vector<std::string>{"Go"});
  EXPECT_EQ(reader.reports, (std::vector<std::string>{"Award", "Listed"}));
}

TEST_F(FindRenames, ARenameFollowsEveryDesignAndLeavesTheUnreadableAlone) {
  const std::string torn = stored("_sys_forms", "Torn");
  const std::string lines = stored("_sys_forms", "Lines");
  ASSERT_TRUE(save("South", find_of({name_is("Bob")}), " North "));
  EXPECT_EQ(names(), std::vector<std::string>{"South"});
  EXPECT_EQ(usage("North"), FindUsage{});
  const FindUsage moved = usage("South");
  EXPECT_EQ(moved.reports, (std::vector<std::string>{"Award", "Listed"}));
  EXPECT_EQ(moved.forms, (std::vector<std::string>{"Jump", "Main"}));
  EXPECT_EQ(moved.macros, (std::vector<std::string>{"Away", "Go"}));
  EXPECT_EQ(stored("_sys_forms", "Torn"), torn);
  EXPECT_EQ(stored("_sys_forms", "Lines"), lines) << "another table's run_find is that table's own";
  EXPECT_EQ(stored("_sys_reports", "Bad"), "not json");
}

TEST_F(FindRenames, ARenameOntoATakenNameChangesNothing) {
  ASSERT_TRUE(save("South", find_of({})));
  const std::string main = stored("_sys_forms", "Main");
  EXPECT_EQ(t::said_key(save("South", find_of({}), "North")), "design.findTaken");
  EXPECT_EQ(stored("_sys_forms", "Main"), main);
  EXPECT_EQ(names(), (std::vector<std::string>{"North", "South"}));
  // The same name only replaces the definition.
  ASSERT_TRUE(save("North", find_of({name_is("Cy")}), "North"));
  EXPECT_EQ(stored("_sys_forms", "Main"), main);
  EXPECT_EQ(list()[0].find, find_of({name_is("Cy")}));
}

TEST_F(FindCommands, TwoEnginesSavingOneNameLeaveOneFindAndTellTheOther) {
  auto second_db = open_database_file(folder / "test.vlk", rebuild_view_at_opening);
  ASSERT_TRUE(second_db) << second_db.error().text();
  auto second = new_engine(std::move(*second_db));
  ASSERT_TRUE(names().empty());
  ASSERT_TRUE(save("North", find_of({name_is("Ann")})));
  const Answer other = handle_request(
      *second, t::full_caller, Command::make<kinds::save_find>({"t_people", "North", find_of({}), std::nullopt}));
  EXPECT_EQ(t::said_key(other), "design.findTaken");
  EXPECT_EQ(list()[0].find, find_of({name_is("Ann")}));
}

// Both engines start their save at the same moment, round after round: one saves the name, and
// the other waits for it and refuses with the taken name, never with SQLite's busy error.
TEST_F(FindCommands, TwoEnginesSavingOneNameAtOnceLeaveOneAndTellTheOther) {
  auto second_db = open_database_file(folder / "test.vlk", rebuild_view_at_opening);
  ASSERT_TRUE(second_db) << second_db.error().text();
  auto second = new_engine(std::move(*second_db));
  struct Case {
    std::string_view what, taken_key;
    Command (*command)(std::string name);
  };
  const Case cases[] = {
      {"find", "design.findTaken",
       [](std::string name) {
         return Command::make<kinds::save_find>({"t_people", std::move(name), find_of({}), std::nullopt});
       }},
      {"query", "design.queryTaken",
       [](std::string name) {
         return Command::make<kinds::save_query>(
             {std::move(name), Query{"t_people", {"name"}, {Total{"salary", Summary::sum, std::nullopt, std::nullopt}}},
              std::nullopt});
       }},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 12; ++round) {
      const std::string name = fmt::format("Race {}", round);
      std::barrier start(2);
      Answer answers[2] = {std::unexpected(CommandError{}), std::unexpected(CommandError{})};
      Engine* engines[2] = {&*engine, &*second};
      std::vector<std::jthread> savers;
      for (int i = 0; i < 2; ++i) {
        savers.emplace_back([&, i] {
          start.arrive_and_wait();
          answers[i] = handle_request(*engines[i], t::full_caller, c.command(name));
        });
      }
      savers.clear();
      const int saved = (answers[0] ? 1 : 0) + (answers[1] ? 1 : 0);
      ASSERT_EQ(saved, 1) << c.what << " " << name << ": "
                          << (answers[0] ? command_error_text(answers[1].error())
                                         : command_error_text(answers[0].error()));
      const Answer& refused = answers[0] ? answers[1] : answers[0];
      ASSERT_EQ(t::said_key(refused), c.taken_key)
          << c.what << " " << name << ": " << command_error_text(refused.error());
    }
  }
  EXPECT_EQ(names().size(), 12U);
}

TEST_F(FindCommands, AWriteLockHeldPastTheBusyWaitRefusesTheSaveAndWritesNothing) {
  // Another program keeps the file's write lock: the save must not run outside its transaction.
  auto holder = Connection::open((folder / "test.vlk").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->exec("BEGIN IMMEDIATE"));
  const Answer refused = handle_request(
      *engine, t::full_caller, Command::make<kinds::save_find>({"t_people", "Held", find_of({}), std::nullopt}));
  ASSERT_FALSE(refused);
  EXPECT_NE(command_error_text(refused.error()).find("busy with another change"), std::string::npos)
      << command_error_text(refused.error());
  ASSERT_TRUE(holder->exec("ROLLBACK"));
  EXPECT_TRUE(names().empty());
  // Once the lock is free the same save goes through.
  EXPECT_TRUE(handle_request(*engine, t::full_caller,
                             Command::make<kinds::save_find>({"t_people", "Held", find_of({}), std::nullopt})));
  EXPECT_EQ(names().size(), 1U);
}

}  // namespace find_handlers_test
}  // namespace velk::core::engine
