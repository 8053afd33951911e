// Choice lists under each kind of caller: kept values, lists drawn from tables, sight and the limit.
#include "core/engine/sight/field_choices.hpp"
#include "core/protocol/catalogue/field_rows.hpp"

#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace field_choices_test {

using testing::EngineFixture;
namespace t = velk::core::testing;

FieldDef field_with(std::vector<Rule> rules) {
  FieldDef f;
  f.ident = "pick";
  f.display_name = "Pick";
  f.rules = std::move(rules);
  return f;
}
FieldDef drawn_from(std::string table, std::string field) {
  ListFrom from;
  from.table = std::move(table);
  from.field = std::move(field);
  return field_with({rule::OneOf{{}, false, std::move(from)}});
}

std::vector<Value> texts(std::initializer_list<const char*> list) {
  std::vector<Value> out;
  for (const char* s : list) out.push_back(Value::text(s));
  return out;
}
std::vector<Value> integers(std::initializer_list<std::int64_t> list) {
  std::vector<Value> out;
  for (std::int64_t n : list) out.push_back(Value::integer(n));
  return out;
}

struct FieldChoices : EngineFixture {
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(engine->database.connection.exec(
        "CREATE TABLE t_secret (\"_id\" INTEGER PRIMARY KEY, word TEXT);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_secret', 'Secret');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order)"
        " VALUES ('t_secret', 'word', 'Word', 'text', '{\"kind\":\"text\"}', 1);"
        "INSERT INTO t_secret (word) VALUES ('hush'), (NULL), ('hush'), ('dark');"));
  }
  std::vector<Value> choices(const Caller& who, const FieldDef& field) {
    return field_choices(*engine, who.user_id, who.full_rights, field);
  }
};

TEST_F(FieldChoices, EachCallerIsOfferedWhatItsSightAllows) {
  const FieldDef kept = field_with({rule::Between{}, rule::OneOf{texts({"b", "a"}), false, std::nullopt},
                                    rule::OneOf{texts({"never"}), false, std::nullopt}});
  const FieldDef names = drawn_from("t_people", "name");
  const FieldDef salaries = drawn_from("t_people", "salary");
  const FieldDef secret = drawn_from("t_secret", "word");
  const std::vector<Value> none;
  const struct {
    const char* what;
    const FieldDef& field;
    std::vector<Value> full, admin, reader, clerk, suspended;
  } cases[] = {
      {"the first one_of rule's own values", kept, texts({"b", "a"}), texts({"b", "a"}), texts({"b", "a"}),
       texts({"b", "a"}), texts({"b", "a"})},
      {"a table's field within the row filter", names, texts({"Ann", "Bob"}), texts({"Ann", "Bob"}),
       texts({"Ann", "Bob"}), texts({"Ann"}), none},
      {"a field the reader's role hides", salaries, integers({10, 20}), integers({10, 20}), none, integers({10}), none},
      {"a table only some may read", secret, texts({"dark", "hush"}), texts({"dark", "hush"}), none, none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(choices(t::full_caller, c.field), c.full);
    EXPECT_EQ(choices(t::admin_caller, c.field), c.admin);
    EXPECT_EQ(choices(t::reader_caller, c.field), c.reader);
    EXPECT_EQ(choices(t::clerk_caller, c.field), c.clerk);
    EXPECT_EQ(choices(t::suspended_caller, c.field), c.suspended);
  }
}

TEST_F(FieldChoices, EveryProblemOffersAnEmptyList) {
  const struct {
    const char* what;
    FieldDef field;
  } cases[] = {
      {"no rules", field_with({})},
      {"only a between rule", field_with({rule::Between{Value::integer(1), Value::integer(5)}})},
      {"a list table that was dropped", drawn_from("t_gone", "name")},
      {"a list field that was dropped", drawn_from("t_people", "nickname")},
      {"a metadata table", drawn_from("_sys_users", "login")},
      {"an sqlite table", drawn_from("sqlite_schema", "name")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(choices(t::full_caller, c.field).empty());
    EXPECT_TRUE(choices(t::admin_caller, c.field).empty());
  }
  ASSERT_TRUE(engine->database.connection.exec("DROP TABLE _sys_permissions"));
  EXPECT_TRUE(choices(t::reader_caller, drawn_from("t_people", "name")).empty()) << "rights that cannot be read";
  EXPECT_EQ(choices(t::full_caller, drawn_from("t_people", "name")), texts({"Ann", "Bob"}));
}

TEST_F(FieldChoices, AListDrawnFromATableOffersAtMostTwoThousandValues) {
  ASSERT_TRUE(
      engine->database.connection.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100)"
                                       " INSERT INTO t_secret (word) SELECT printf('w%05d', i) FROM n;"));
  const auto values = choices(t::full_caller, drawn_from("t_secret", "word"));
  ASSERT_EQ(values.size(), choice_limit);
  EXPECT_EQ(values.front(), Value::text("dark"));
  EXPECT_EQ(values.back(), Value::text("w01998")) << "the first values in list order are kept";
}

// Through the command: the field's choices within the caller's sight; a field the caller cannot
// see is answered as one that does not exist.
TEST_F(FieldChoices, TheCommandAnswersTheChoicesOfAFieldTheCallerSees) {
  ASSERT_TRUE(engine->database.connection.exec(
      "UPDATE t_people SET name = 'a', code = CASE \"_id\" WHEN 1 THEN 'a' ELSE 'b' END"));
  for (const char* field : {"code", "name"}) {
    const Answer set =
        run(t::full_caller, Command::make<kinds::set_field_rules>(
                                {"t_people", field, {rule::OneOf{texts({"b", "a"}), false, std::nullopt}}}));
    ASSERT_TRUE(set) << field;
  }
  const struct {
    const char* what;
    const Caller& who;
    const char* table;
    const char* field;
    const char* refused;  // "" when answered
  } cases[] = {
      {"a field the caller sees", t::reader_caller, "t_people", "code", ""},
      {"the whole file", t::full_caller, "t_people", "name", ""},
      {"a field hidden from the caller", t::reader_caller, "t_people", "salary", "schema.noSuchField"},
      {"a field that does not exist", t::full_caller, "t_people", "nothing", "schema.noSuchField"},
  };
  for (const auto& c : cases) {
    const Answer a = run(c.who, Command::make<kinds::list_choices>({c.table, c.field}));
    EXPECT_EQ(t::said_key(a), c.refused) << c.what;
    if (*c.refused != '\0') {
      EXPECT_TRUE(std::holds_alternative<command_error::NotFound>(a.error().kind)) << c.what;
      continue;
    }
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(t::data_of<ResponseKind::choices>(*a), texts({"b", "a"})) << c.what;
  }
  const Answer no_table = run(t::full_caller, Command::make<kinds::list_choices>({"t_nothing", "code"}));
  EXPECT_FALSE(no_table);
}

}  // namespace field_choices_test
}  // namespace velk::core::engine
