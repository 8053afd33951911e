// Formula scopes read from a real file, the check_formula command and the compiler over the file.
#include "core/engine/basics/formula_scope_reader.hpp"
#include "core/protocol/catalogue/field_rows.hpp"

#include "core/engine/engine_testing.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/formula/compile_formula.hpp"

namespace velk::core::engine {
namespace formula_scope_reader_test {

using testing::data_of;
using testing::EngineFixture;
namespace t = velk::core::testing;

// Orders joins People to their orders by code; Buyer is stored the other way round; Ghost reaches
// a table that is not there; Mentor relates People with itself.
constexpr const char* orders_setup =
    "CREATE TABLE t_orders (id INTEGER PRIMARY KEY, person_code TEXT, amount INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_orders', 'person_code', 'Person', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_orders', 'amount', 'Amount', 'decimal', '{\"kind\":\"decimal\",\"scale\":2}', 2);"
    "INSERT INTO t_orders (person_code, amount) VALUES ('a', 1250), ('a', 100), ('b', 5);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES"
    " (1, 'Orders', 't_people', 't_orders'), (2, 'Ghost', 't_orders', 't_gone'),"
    " (3, 'Buyer', 't_orders', 't_people'), (4, 'Mentor', 't_people', 't_people');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES"
    " (1, 0, 'code', 'person_code'), (2, 0, 'person_code', 'x'), (3, 0, 'person_code', 'code'),"
    " (4, 1, 'name', 'code'), (4, 0, 'code', 'name');";

struct FormulaScopeFixture : EngineFixture {
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(engine->database.connection.exec(orders_setup)) << "orders setup";
  }
  const Connection& db() { return engine->database.connection; }
  TableDef def(std::string_view table) { return load_table_def(db(), table).value(); }
};

std::vector<std::string> names_of(const FormulaScope& scope) {
  std::vector<std::string> out;
  for (const Reach& r : scope.reachable) out.push_back(r.name);
  return out;
}

TEST_F(FormulaScopeFixture, ReachesEveryRelationshipNamingTheTableFromEitherSide) {
  const auto people = formula_scope(db(), def("t_people"));
  ASSERT_TRUE(people) << people.error().text();
  EXPECT_EQ(people->table, def("t_people"));
  EXPECT_FALSE(people->reads_worked_out);
  ASSERT_EQ(names_of(*people), (std::vector<std::string>{"Orders", "Buyer", "Mentor"}));
  const Reach& orders = people->reachable[0];
  EXPECT_EQ(orders.far, def("t_orders"));
  EXPECT_EQ(orders.near, std::vector<Identifier>{"code"});
  EXPECT_EQ(orders.far_fields, std::vector<Identifier>{"person_code"});
  const Reach& buyer = people->reachable[1];
  EXPECT_EQ(buyer.far.ident, "t_orders") << "stored from the orders' side, read from this one";
  EXPECT_EQ(buyer.near, std::vector<Identifier>{"code"});
  EXPECT_EQ(buyer.far_fields, std::vector<Identifier>{"person_code"});
  const Reach& mentor = people->reachable[2];
  EXPECT_EQ(mentor.far.ident, "t_people");
  EXPECT_EQ(mentor.near, (std::vector<Identifier>{"code", "name"})) << "join pairs in position order";
  EXPECT_EQ(mentor.far_fields, (std::vector<Identifier>{"name", "code"}));

  const auto orders_scope = formula_scope(db(), def("t_orders"));
  ASSERT_TRUE(orders_scope);
  EXPECT_EQ(names_of(*orders_scope), (std::vector<std::string>{"Orders", "Buyer"}))
      << "Ghost's far table cannot be loaded, so it is left out";
  EXPECT_EQ(orders_scope->reachable[0].near, std::vector<Identifier>{"person_code"});
}

TEST_F(FormulaScopeFixture, UnreadableRelationshipsAreTheError) {
  ASSERT_TRUE(db().exec("DROP TABLE _sys_relationship_fields"));
  const auto scope = formula_scope(db(), def("t_people"));
  ASSERT_FALSE(scope);
  EXPECT_NE(scope.error().text().find("_sys_relationship_fields"), std::string::npos) << scope.error().text();
}

TEST_F(FormulaScopeFixture, CheckFormulaAnswersFromTheFile) {
  const struct {
    const char* request;
    std::string answer;
  } cases[] = {
      {R"({"command":"check_formula","args":{"table":"t_people","formula":"SUMOF(Orders, Amount) * Salary"}})",
       R"({"response":"formula","data":{"field_type":{"kind":"decimal","scale":2,"currency":null},)"
       R"("describes":"an amount","uses":["code","salary"],"summarises":["Orders"]}})"},
      {R"({"command":"check_formula","args":{"table":"t_orders","formula":"COUNTOF(Buyer) > 0"}})",
       R"({"response":"formula","data":{"field_type":{"kind":"boolean"},"describes":"yes or no",)"
       R"("uses":["person_code"],"summarises":["Buyer"]}})"},
      {R"({"command":"check_formula","args":{"table":"t_people","formula":"[Nope] + 1"}})",
       R"({"error":"invalid","data":{"message":"there is no field called 'Nope' in 'People'","said":{"key":)"
       R"("formula.noSuchField","params":{"field":"Nope","table":"People"}}}})"},
      {R"j({"command":"check_formula","args":{"table":"t_people","formula":"COUNTOF(Ghost)"}})j",
       R"({"error":"invalid","data":{"message":"there is no relationship called 'Ghost' from 'People'. )"
       R"(Join the tables in Schema first, and then a formula can summarise across it.","said":null}})"},
      {R"({"command":"check_formula","args":{"table":"t_gone","formula":"1"}})",
       R"({"error":"not_found","data":{"what":"table 't_gone'","said":{"key":"schema.noSuchTable",)"
       R"("params":{"table":"t_gone"}}}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(t::full_caller, c.request), c.answer) << c.request;
}

TEST_F(FormulaScopeFixture, CheckFormulaSpeaksOnlyOfTheFieldsTheCallersRoleSees) {
  const auto check = [&](const Caller& who, std::string formula) {
    return run(who, Command::make<kinds::check_formula>({"t_people", std::move(formula)}));
  };
  // The reader's role hides the salary: naming it is answered as naming a field that is not there, so the answer
  // tells neither that it exists nor what type it is.
  const Answer hidden = check(t::reader_caller, "Salary * 2");
  const Answer missing = check(t::reader_caller, "Wages * 2");
  ASSERT_FALSE(hidden);
  ASSERT_FALSE(missing);
  EXPECT_EQ(testing::said_key(hidden), "formula.noSuchField");
  EXPECT_EQ(testing::said_key(missing), "formula.noSuchField");
  // What the reader sees checks as before; the window and an administrator check over the whole table.
  EXPECT_TRUE(check(t::reader_caller, "Name & \"!\""));
  for (const Caller& who : {t::full_caller, t::admin_caller}) {
    const Answer whole = check(who, "Salary * 2");
    ASSERT_TRUE(whole) << who.name;
    EXPECT_EQ(data_of<ResponseKind::formula>(*whole).uses, std::vector<std::string>{"salary"}) << who.name;
  }
}

TEST_F(FormulaScopeFixture, CompilerOverTheFileSummarisesAcrossItsRelationships) {
  const auto compile = formula_compiler_over(db());
  const auto total = compile(def("t_people"), "SUMOF(Orders, Amount)");
  ASSERT_TRUE(total) << total.error().text();
  EXPECT_TRUE(total->field_type == FieldType(field_type::Decimal{2, std::nullopt}));
  auto stmt = db().prepare("SELECT " + total->sql + " FROM t_people ORDER BY \"_id\"");
  ASSERT_TRUE(stmt) << total->sql;
  std::vector<std::int64_t> sums;
  while (stmt->step().value_or(false)) sums.push_back(stmt->column_int64(0));
  EXPECT_EQ(sums, (std::vector<std::int64_t>{1350, 5}));

  // The table alone has no relationships to summarise over; its refusal keeps its wording.
  const FormulaScope alone_scope{def("t_people"), {}, false};
  const auto alone = compile_formula(alone_scope, "COUNTOF(Orders)");
  ASSERT_FALSE(alone);
  EXPECT_TRUE(alone.error().as<errors::Invalid>() != nullptr);
  EXPECT_NE(alone.error().text().find("no relationship called 'Orders'"), std::string::npos);
  const auto keyed = compile_formula(alone_scope, "Nope");
  ASSERT_FALSE(keyed);
  const auto* said = keyed.error().as<errors::Said>();
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->said.key, "formula.noSuchField");
  EXPECT_EQ(keyed.error().text(), "there is no field called 'Nope' in 'People'");
}

}  // namespace formula_scope_reader_test
}  // namespace velk::core::engine
