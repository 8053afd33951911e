// The macro commands through the engine: saving with its checks and refusals, renames carried
// into forms and macros, listing, usage and deleting.
#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/variable_rows.hpp"

namespace velk::core::engine {
namespace macro_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
namespace K = kinds;

Step set_salary(std::string formula) { return step::SetField{"salary", std::move(formula)}; }
Step runs(std::string name) { return step::RunMacro{std::move(name)}; }

struct MacroCommands : EngineFixture {
  Answer save(Macro macro, std::optional<std::string> rename_from = std::nullopt) {
    return run(t::full_caller, Command::make<K::save_macro>({"t_people", std::move(macro), std::move(rename_from)}));
  }
  void saved(Macro macro) {
    const Answer a = save(std::move(macro));
    ASSERT_TRUE(a) << command_error_text(a.error());
  }
  std::vector<SavedMacro> listed() {
    const Answer a = run(t::full_caller, Command::make<K::list_macros>({"t_people"}));
    EXPECT_TRUE(a);
    return data_of<ResponseKind::macros>(*a);
  }
  std::int64_t rows() {
    return engine->database.connection.first_int64("SELECT count(*) FROM _sys_macros")->value_or(-1);
  }
  void store_form(const std::string& name, const std::string& definition) {
    ASSERT_TRUE(engine->database.connection.run(
        "INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", name, definition));
  }
};

TEST_F(MacroCommands, SavesTrimmedAndLists) {
  saved(Macro{"  Tally ", {set_salary("Salary + 1"), step::SaveRecord{}}, std::string(" F3 ")});
  saved(Macro{"Blank key", {}, std::string("   ")});
  const auto list = listed();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].macro.name, "Blank key");
  EXPECT_FALSE(list[0].macro.key);
  EXPECT_EQ(list[1].macro.name, "Tally");
  EXPECT_EQ(list[1].macro.key, "F3");
}

// A clerk may not save a macro that opens a table their role cannot read; a step already in the
// stored macro passes, so a macro someone else made can be saved again.
TEST_F(MacroCommands, AStepIntoATableTheCallerCannotReadIsRefusedUnlessItWasThere) {
  ASSERT_TRUE(engine->database.connection.exec(
      "CREATE TABLE t_secret (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_secret', 'Secret');"));
  const Step peek = step::OpenTable{"t_secret", {}, {}, {}};
  const auto clerk_saves = [&](Macro macro, std::optional<std::string> rename_from = std::nullopt) {
    return run(t::clerk_caller, Command::make<K::save_macro>({"t_people", std::move(macro), std::move(rename_from)}));
  };
  const Answer refused = clerk_saves(Macro{"Peek", {peek}, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused), "design.stepNoTable");
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(clerk_saves(Macro{"Own", {step::OpenTable{"t_people", {}, {}, {}}}, std::nullopt}));

  saved(Macro{"Peek", {peek}, std::nullopt});
  const Answer again = clerk_saves(Macro{"Peek", {step::SaveRecord{}, peek}, std::nullopt}, "Peek");
  EXPECT_TRUE(again) << command_error_text(again.error());
}

TEST_F(MacroCommands, RefusesAndStoresNothing) {
  saved(Macro{"Held", {}, std::string("F5")});
  saved(Macro{"Loop", {step::SaveRecord{}}, std::nullopt});
  struct Case {
    std::string what;
    Macro macro;
    std::string key;  // empty: a refusal with no message key, matched by its text
    std::string text = {};
  };
  std::vector<Step> nine(9, Step{step::SaveRecord{}});
  const std::vector<Case> cases{
      {"blank name", Macro{"  ", {}, std::nullopt}, "design.macroNeedsName"},
      {"nine steps", Macro{"Totals", nine, std::nullopt}, "", "a button can do 8 things, and 'Totals' does 9."},
      {"F11", Macro{"K", {}, std::string("F11")}, "design.macroKeyNotOffered"},
      {"F13", Macro{"K", {}, std::string("F13")}, "design.macroKeyNotOffered"},
      {"f5", Macro{"K", {}, std::string("f5")}, "design.macroKeyNotOffered"},
      {"held key", Macro{"K", {}, std::string("F5")}, "design.macroKeyTaken"},
      {"taken name", Macro{"held", {}, std::nullopt}, "design.macroTaken"},
      {"runs itself", Macro{"Self", {runs("Self")}, std::nullopt}, "design.macroRunsItself"},
      {"missing macro", Macro{"M", {runs("Nowhere")}, std::nullopt}, "design.noSuchMacro"},
      {"leaves early", Macro{"M", {step::FindAgain{}, step::SaveRecord{}}, std::nullopt}, "design.leavesNotLast"},
      {"no relationship", Macro{"M", {step::ShowRelated{"r", std::nullopt}}, std::nullopt}, "design.stepNoJoin"},
      {"missing field", Macro{"M", {step::SetField{"nothing", "1"}}, std::nullopt}, "",
       "'M' sets 'nothing', and there is no such field in 'People'"},
      {"no compile", Macro{"M", {set_salary("Salary +")}, std::nullopt}, "", "'M' sets 'Salary':"},
      {"misfit", Macro{"M", {set_salary("\"text\"")}, std::nullopt}, "",
       "'M' would set 'Salary' to text, and that field holds a whole number."},
      {"web path", Macro{"M", {step::ExportRecords{WebPageExport{"R", "C:\\out\\page.txt"}}}, std::nullopt},
       "design.stepWebPagePath"},
      {"empty test", Macro{"M", {step::OnlyIf{"  ", {}}}, std::nullopt}, "design.stepTestEmpty"},
      {"not yes or no", Macro{"M", {step::OnlyIf{"Salary + 1", {}}}, std::nullopt}, "design.stepGuardNotYesNo"},
      {"cursor on nothing", Macro{"M", {step::GoToField{"nowhere"}}, std::nullopt}, "design.stepNoField"},
      {"empty message", Macro{"M", {step::ShowMessage{" "}}, std::nullopt}, "design.stepMessageEmpty"},
      {"loop leaves", Macro{"M", {step::ForEachRecord{"Each"}}, std::nullopt}, "design.noSuchMacro"},
      {"no such table", Macro{"M", {step::OpenTable{"_sys_macros", {}, {}, {}}}, std::nullopt}, "design.stepNoTable"},
  };
  for (const Case& c : cases) {
    const Answer a = save(c.macro);
    ASSERT_FALSE(a) << c.what;
    const std::string text = command_error_text(a.error());
    if (!c.key.empty()) {
      EXPECT_EQ(said_key(a), c.key) << c.what << ": " << text;
    }
    if (!c.text.empty()) {
      EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
    }
  }
  EXPECT_EQ(rows(), 2);
}

TEST_F(MacroCommands, ChainsAndLoopsAcrossMacros) {
  saved(Macro{"A", {}, std::nullopt});
  saved(Macro{"B", {runs("A")}, std::nullopt});
  const Answer circle = save(Macro{"A", {runs("B")}, std::nullopt}, std::string("A"));
  ASSERT_FALSE(circle);
  EXPECT_EQ(said_key(circle), "design.macroLoop");
  EXPECT_NE(command_error_text(circle.error()).find("'A' runs 'B', which runs 'A', so it would never stop"),
            std::string::npos);

  saved(Macro{"Inner", {step::ShowMessage{"\"hi\""}}, std::nullopt});
  saved(Macro{"Looped", {runs("Inner")}, std::nullopt});
  const Answer loop = save(Macro{"Each", {step::ForEachRecord{"Looped"}}, std::nullopt});
  ASSERT_FALSE(loop);
  EXPECT_EQ(said_key(loop), "design.loopAsks");
  EXPECT_NE(command_error_text(loop.error())
                .find("'Looped' cannot run on every record: the step 'Show a message' in 'Inner'"),
            std::string::npos)
      << command_error_text(loop.error());

  saved(Macro{"Away", {step::OpenTable{"t_people", {}, {}, {}}}, std::nullopt});
  const Answer via = save(Macro{"Then", {runs("Away"), step::SaveRecord{}}, std::nullopt});
  EXPECT_EQ(said_key(via), "design.leavesNotLastVia");
  EXPECT_TRUE(save(Macro{"Last", {step::SaveRecord{}, runs("Away")}, std::nullopt}));
}

// A chain as long as the table allows is walked without using the thread's stack for each macro.
TEST_F(MacroCommands, ALongChainIsWalkedWithoutRecursion) {
  saved(Macro{"m0", {}, std::nullopt});
  for (int i = 1; i < 300; ++i)
    saved(Macro{"m" + std::to_string(i), {runs("m" + std::to_string(i - 1))}, std::nullopt});
  const Answer closed = save(Macro{"m0", {runs("m299")}, std::nullopt}, std::string("m0"));
  ASSERT_FALSE(closed);
  EXPECT_EQ(said_key(closed), "design.macroLoop");
}

TEST_F(MacroCommands, ARenameFollowsIntoFormsAndMacros) {
  saved(Macro{"Tally", {}, std::nullopt});
  // Stored as an older file may hold it: a call of another spelling the rename must leave alone.
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Caller', "
      "'{\"name\":\"Caller\",\"steps\":[{\"step\":\"run_macro\",\"name\":\"Tally\"},{\"step\":\"run_macro\",\"name\":\"tally\"}],\"key\":null}')"));
  store_form("Card", R"({"name":"Card","items":[],"when_new":"Tally"})");
  const std::string created =
      engine->database.connection.first_text("SELECT created_at FROM _sys_macros WHERE name = 'Tally'")->value_or("");
  const Answer renamed = save(Macro{"Tallies", {}, std::nullopt}, std::string(" tally "));
  ASSERT_TRUE(renamed) << command_error_text(renamed.error());
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(
      engine->database.connection.first_text("SELECT created_at FROM _sys_macros WHERE name = 'Tallies'")->value_or(""),
      created);
  const std::string caller =
      engine->database.connection.first_text("SELECT definition FROM _sys_macros WHERE name = 'Caller'")->value_or("");
  EXPECT_NE(caller.find("\"name\":\"Tallies\""), std::string::npos) << caller;
  EXPECT_NE(caller.find("\"name\":\"tally\""), std::string::npos) << "only the exact name is renamed: " << caller;
  const std::string card = engine->database.connection.first_text("SELECT definition FROM _sys_forms")->value_or("");
  EXPECT_NE(card.find("\"when_new\":\"Tallies\""), std::string::npos) << card;
  EXPECT_EQ(said_key(save(Macro{"X", {}, std::nullopt}, std::string("Gone"))), "design.noMacroKept");
}

TEST_F(MacroCommands, FormMacrosMayNotRepeatOrLeave) {
  store_form("Card", R"({"name":"Card","items":[],"when_opened":"Opener","when_new":"Starter"})");
  EXPECT_EQ(said_key(save(Macro{"Opener", {step::ShowForm{std::string("Card"), {}}}, std::nullopt})),
            "design.openedShowsForm");
  EXPECT_EQ(said_key(save(Macro{"Starter", {step::DuplicateRecord{}}, std::nullopt})), "design.newStartsNew");
  EXPECT_EQ(said_key(save(Macro{"Opener", {step::FindAgain{}}, std::nullopt})), "design.openedLeaves");
  EXPECT_TRUE(save(Macro{"Opener", {step::DuplicateRecord{}}, std::nullopt}));
}

TEST_F(MacroCommands, UsageAndDeleteLeaveNamesInPlace) {
  saved(Macro{"Tally", {}, std::nullopt});
  saved(Macro{"Runner", {step::OnlyIf{"\"x\" = \"\"", Boxed<Step>(runs("Tally"))}}, std::nullopt});
  store_form("Card", R"({"name":"Card","items":[],"when_opened":"Tally"})");
  store_form("Other", R"({"name":"Other","items":[],"when_opened":"tally"})");
  const Answer used = run(t::full_caller, Command::make<K::macro_usage>({"t_people", " Tally"}));
  ASSERT_TRUE(used);
  EXPECT_EQ(data_of<ResponseKind::macro_usage>(*used), (MacroUsage{{"Card"}, {"Runner"}}));
  ASSERT_TRUE(run(t::full_caller, Command::make<K::delete_macro>({"t_people", "TALLY"})));
  ASSERT_TRUE(run(t::full_caller, Command::make<K::delete_macro>({"t_people", "never there"})));
  EXPECT_EQ(rows(), 1);
  // Deleting leaves the callers naming it on purpose: the runner tells the person it is gone.
  const std::string card =
      engine->database.connection.first_text("SELECT definition FROM _sys_forms WHERE name = 'Card'")->value_or("");
  EXPECT_NE(card.find("Tally"), std::string::npos);
}

TEST_F(MacroCommands, ADamagedRowIsListedNotButStillHoldsItsName) {
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Broken', 'not json')"));
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(save(Macro{"Broken", {}, std::nullopt}));
  EXPECT_EQ(rows(), 1);
}

TEST_F(MacroCommands, StepsThatReadAVariableAreStoredWrapped) {
  ASSERT_TRUE(run(t::full_caller, Command::make<K::save_variable>(
                                      {"t_people", std::nullopt, "Rate", field_type::Integer{}, std::nullopt})));
  const Answer a = save(Macro{"Raise", {set_salary("Salary * Rate")}, std::nullopt});
  ASSERT_TRUE(a) << command_error_text(a.error());
  const Macro& stored = data_of<ResponseKind::macro>(*a);
  ASSERT_EQ(stored.steps.size(), 1u);
  const auto* wrapper = stored.steps[0].as<step::OnlyIf>();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->when,
            "\"Update to Velkora 1.7.4: the step \u201cSet a field\u201d sets 'Salary' to Salary * Rate. It reads a "
            "variable.\" = \"\"");
  // Saved again as received, the wrapper is made afresh, never doubled.
  const Answer again = save(stored, std::string("Raise"));
  ASSERT_TRUE(again);
  EXPECT_EQ(data_of<ResponseKind::macro>(*again), stored);
  // A fill_field may not read a variable.
  EXPECT_EQ(said_key(save(Macro{"Fill", {step::FillField{"salary", "Rate"}}, std::nullopt})), "variable.notInFill");
}

}  // namespace macro_handlers_test
}  // namespace velk::core::engine
