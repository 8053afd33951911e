// The variable commands through the engine: saving with its refusals, listing, usage in
// buttons, macros and finds, renames carried into designs, deleting, and damaged rows.
#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/catalogue/variable_rows.hpp"
#include "core/variable/read_variables.hpp"

namespace velk::core::engine {
namespace variable_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
namespace K = kinds;

struct VariableCommands : EngineFixture {
  Answer save(std::optional<std::string> ident, std::string name, FieldType type = field_type::Integer{},
              std::optional<Value> starts = std::nullopt, std::string table = "t_people") {
    return run(t::full_caller, Command::make<K::save_variable>({std::move(table), std::move(ident), std::move(name),
                                                                std::move(type), std::move(starts)}));
  }
  Variable saved(std::string name, FieldType type = field_type::Integer{}) {
    auto a = save(std::nullopt, std::move(name), std::move(type));
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return data_of<ResponseKind::variable>(*a);
  }
  std::vector<Variable> listed() {
    auto a = run(t::full_caller, Command::make<K::list_variables>({"t_people"}));
    EXPECT_TRUE(a);
    return data_of<ResponseKind::variables>(*a);
  }
  VariableUsage usage(const std::string& ident) {
    auto a = run(t::full_caller, Command::make<K::variable_usage>({"t_people", ident}));
    EXPECT_TRUE(a);
    return data_of<ResponseKind::variable_usage>(*a);
  }
  void store_macro(const std::string& name, const std::string& definition) {
    ASSERT_TRUE(engine->database.connection.run(
        "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", name, definition));
  }
  std::string macro_text(const std::string& name) {
    return engine->database.connection.first_text("SELECT definition FROM _sys_macros WHERE name = ?1", name)
        ->value_or("");
  }
};

TEST_F(VariableCommands, SavesTrimmedWithAnIdentAndListsInCreationOrder) {
  const Variable rate = saved("  Rate ");
  EXPECT_EQ(rate.name, "Rate");
  EXPECT_EQ(rate.ident, "_var_rate");
  saved("Discount");
  const Variable again = saved("discount!");  // another name whose ident is taken: numbered
  EXPECT_EQ(again.ident, "_var_discount_2");
  const auto list = listed();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "Rate");
  EXPECT_EQ(list[2].name, "discount!");
}

TEST_F(VariableCommands, RefusesWhatTheChecksName) {
  saved("Rate");
  struct Case {
    std::optional<std::string> ident;
    std::string name;
    FieldType type;
    std::optional<Value> starts;
    std::string key;
  };
  const std::vector<Case> cases{
      {std::nullopt, "   ", field_type::Integer{}, std::nullopt, "variable.needsName"},
      {std::nullopt, "NAME", field_type::Integer{}, std::nullopt, "variable.nameIsField"},
      {std::nullopt, "salary", field_type::Memo{}, std::nullopt, "variable.nameIsField"},  // the name before the type
      {std::nullopt, "Notes", field_type::Memo{}, std::nullopt, "variable.type"},
      {std::nullopt, "When", field_type::Timestamp{}, std::nullopt, "variable.type"},
      {std::nullopt, "rate", field_type::Integer{}, std::nullopt, "variable.taken"},
      {std::nullopt, " RATE ", field_type::Integer{}, std::nullopt, "variable.taken"},
      {std::string("_var_gone"), "Gone", field_type::Integer{}, std::nullopt, "variable.noSuch"},
      {std::nullopt, "Count", field_type::Integer{}, Value::text("many"), "value.notWhole"},
  };
  for (const Case& c : cases) {
    const Answer a = save(c.ident, c.name, c.type, c.starts);
    ASSERT_FALSE(a) << c.name;
    if (c.key.starts_with("value.")) {
      EXPECT_NE(said_key(a), "(no said)") << c.name;
    } else {
      EXPECT_EQ(said_key(a), c.key) << c.name;
    }
  }
  EXPECT_EQ(listed().size(), 1u);
}

TEST_F(VariableCommands, StoresTheTypeAndStartAsTheyMeanIt) {
  const Variable text = saved("Note", field_type::Text{50});
  EXPECT_EQ(text.field_type, FieldType(field_type::Text{}));
  auto blank = save(std::nullopt, "Blank", field_type::Text{}, Value::text("   "));
  ASSERT_TRUE(blank);
  EXPECT_FALSE(data_of<ResponseKind::variable>(*blank).starts);
  auto none = save(std::nullopt, "Empty", field_type::Integer{}, Value::null());
  ASSERT_TRUE(none);
  EXPECT_FALSE(data_of<ResponseKind::variable>(*none).starts);
  auto five = save(std::nullopt, "Five", field_type::Integer{}, Value::integer(5));
  ASSERT_TRUE(five);
  EXPECT_EQ(data_of<ResponseKind::variable>(*five).starts, Value::integer(5));
}

TEST_F(VariableCommands, AMissingOrSystemTableIsNotFound) {
  for (const std::string table : {"t_nowhere", "_sys_macros", "sqlite_schema"}) {
    const Answer listed_answer = run(t::full_caller, Command::make<K::list_variables>({table}));
    ASSERT_FALSE(listed_answer);
    EXPECT_EQ(listed_answer.error().name(), "not_found") << table;
    EXPECT_EQ(said_key(save(std::nullopt, "Rate", field_type::Integer{}, std::nullopt, table)), "schema.noSuchTable")
        << table;
    EXPECT_TRUE(run(t::full_caller, Command::make<K::delete_variable>({table, "_var_x"}))) << table;
  }
}

TEST_F(VariableCommands, UsageListsButtonsMacrosAndFindsAndBlocksDeleteAndRetype) {
  const Variable rate = saved("Rate");
  store_macro("Tally",
              R"({"name":"Tally","steps":[{"step":"set_field","field":"salary","formula":"Rate * 2"}],"key":null})");
  store_macro("Other", R"({"name":"Other","steps":[{"step":"save_record"}],"key":null})");
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_people', 'Rich', "
      "'{\"requests\":[{\"criteria\":[{\"field\":\"salary\",\"variable\":\"_var_rate\",\"test\":\"is\",\"value\":{\"type\":\"text\",\"value\":\"x\"}}],\"omit\":true}]}')"));
  const VariableUsage used = usage(rate.ident);
  EXPECT_EQ(used.macros, std::vector<std::string>{"Tally"});
  EXPECT_EQ(used.finds, std::vector<std::string>{"Rich"});
  EXPECT_TRUE(used.forms.empty());
  EXPECT_EQ(usage("_var_nobody"), VariableUsage{});

  const Answer deleted = run(t::full_caller, Command::make<K::delete_variable>({"t_people", rate.ident}));
  ASSERT_FALSE(deleted);
  EXPECT_EQ(said_key(deleted), "variable.inUse");
  EXPECT_NE(command_error_text(deleted.error()).find("the macro 'Tally', the saved find 'Rich'"), std::string::npos)
      << command_error_text(deleted.error());
  const Answer retyped = save(rate.ident, "Rate", field_type::Number{});
  EXPECT_EQ(said_key(retyped), "variable.typeInUse");
  EXPECT_EQ(listed().size(), 1u);
}

TEST_F(VariableCommands, ARenameRewritesTheFormulasThatNameIt) {
  const Variable rate = saved("Rate");
  store_macro("Tally",
              R"({"name":"Tally","steps":[{"step":"set_field","field":"salary","formula":"Rate * 2"}],"key":null})");
  store_macro("Plain", R"({"name":"Plain","steps":[{"step":"save_record"}],"key":null})");
  const std::string plain_before = macro_text("Plain");
  ASSERT_TRUE(save(rate.ident, "Tax rate"));
  const std::string tally = macro_text("Tally");
  EXPECT_NE(tally.find("Tax rate"), std::string::npos) << tally;
  EXPECT_NE(tally.find("only_if"), std::string::npos) << "the step stays wrapped for older desks: " << tally;
  EXPECT_EQ(macro_text("Plain"), plain_before);
  EXPECT_EQ(listed().front().ident, rate.ident);
}

TEST_F(VariableCommands, DeletingTakesItsBoxesOffTheForms) {
  const Variable rate = saved("Rate");
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Card', "
      "'{\"name\":\"Card\",\"items\":[{\"item\":\"text\",\"text\":\"t\",\"at\":{\"x\":0,\"y\":0,\"w\":1,\"h\":1},\"variable\":{\"ident\":\"_var_rate\"}},"
      "{\"item\":\"text\",\"text\":\"keep\",\"at\":{\"x\":0,\"y\":0,\"w\":1,\"h\":1}}]}')"));
  EXPECT_EQ(usage(rate.ident).forms, std::vector<std::string>{"Card"});
  ASSERT_TRUE(run(t::full_caller, Command::make<K::delete_variable>({"t_people", rate.ident})));
  EXPECT_TRUE(listed().empty());
  const std::string card = engine->database.connection.first_text("SELECT definition FROM _sys_forms")->value_or("");
  EXPECT_EQ(card.find("_var_rate"), std::string::npos) << card;
  EXPECT_NE(card.find("keep"), std::string::npos) << card;
}

// A damaged row, or one without the prefix, is passed over; it no longer stops field changes.
TEST_F(VariableCommands, DamagedRowsAreInvisibleAndStopNothing) {
  saved("Rate");
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_variables (table_ident, ident, name, definition) VALUES "
      "('t_people', 'rate2', 'Bad', '{\"ident\":\"rate2\",\"name\":\"Bad\",\"field_type\":{\"kind\":\"integer\"}}'),"
      "('t_people', '_var_x', 'Broken', 'not json')"));
  const auto list = listed();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Rate");
  const Answer added =
      run(t::full_caller, Command::make<K::add_field>({"t_people", NewField{"Bad", field_type::Integer{}, false, false,
                                                                            std::nullopt, std::nullopt}}));
  EXPECT_TRUE(added) << (added ? "" : command_error_text(added.error()));
  const Answer clash =
      run(t::full_caller, Command::make<K::add_field>({"t_people", NewField{" RATE ", field_type::Integer{}, false,
                                                                            false, std::nullopt, std::nullopt}}));
  EXPECT_EQ(said_key(clash), "variable.fieldNameTaken");
}

TEST_F(VariableCommands, DroppingTheTableTakesItsVariables) {
  saved("Rate");
  ASSERT_TRUE(run(t::full_caller, Command::make<K::drop_table>({"t_people"})));
  auto left = read_variables(engine->database.connection, "t_people");
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->empty());
  EXPECT_EQ(engine->database.connection.first_int64("SELECT count(*) FROM _sys_variables")->value_or(-1), 0);
}

}  // namespace variable_handlers_test
}  // namespace velk::core::engine
