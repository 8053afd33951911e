// The people commands through the engine: the administrator's round, the refusals of oneself, own
// passwords, lock release and notices, and what a restricted clerk then sees of a table.
#include <fmt/format.h>

#include "core/engine/engine_testing.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"

namespace velk::core::engine {
namespace people_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
namespace K = kinds;

struct PeopleCommands : EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(
        "CREATE TABLE t_customers (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
        "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
        "name TEXT, city TEXT, notes TEXT);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_customers', 'Customers');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_customers', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
        " ('t_customers', 'city', 'City', 'text', '{\"kind\":\"text\"}', 2),"
        " ('t_customers', 'notes', 'Notes', 'text', '{\"kind\":\"text\"}', 3);"
        "INSERT INTO t_customers (\"_id\", name, city, notes) VALUES"
        " (1, 'Nordic', 'Oslo', 'pays late'), (2, 'Fjord', 'Bergen', 'n'), (3, 'Harbour', 'Oslo', 'n');"));
  }
  // The kinds of the notices published since `from`, as their wire names.
  std::vector<std::string> notices_since(std::uint64_t from) {
    std::vector<std::string> out;
    for (const NewsEntry& e : engine->news) {
      if (e.seq <= from) continue;
      const std::string text = json::to_text(e.notice);
      constexpr std::string_view key = "{\"notice\":\"";
      const std::size_t end = text.find('"', key.size());
      out.push_back(text.starts_with(key) ? text.substr(key.size(), end - key.size()) : text);
    }
    return out;
  }
  Answer create(const Caller& who, std::string login, std::string password, std::string role = "User") {
    return run(who, Command::make<K::create_user>({login, login, PasswordText(std::move(password)), std::move(role)}));
  }
};

TEST_F(PeopleCommands, TheAdministratorsRoundAndWhatTheClerkThenSees) {
  EXPECT_EQ(said_key(create(t::full_caller, "clerk2", "12345")), "people.shortPassword");
  const Answer made = create(t::full_caller, "clerk2", "long enough");
  ASSERT_TRUE(made) << command_error_text(made.error());
  const std::int64_t clerk = data_of<ResponseKind::user_id>(*made);

  GrantArgs g{
      "User", "t_customers", {true, false, false, false}, "City = 'Oslo'", {{"notes", FieldAccessKind::hidden}}};
  ASSERT_TRUE(run(t::full_caller, Command::make<K::grant>(g)));
  const RoleDef def =
      data_of<ResponseKind::role>(run(t::full_caller, Command::make<K::describe_role>({"User"})).value());
  const auto it =
      std::find_if(def.grants.begin(), def.grants.end(), [](const TableGrant& x) { return x.table == "t_customers"; });
  ASSERT_NE(it, def.grants.end());
  EXPECT_EQ(it->filter, "City = 'Oslo'");
  EXPECT_EQ(it->field_access.at("notes"), FieldAccessKind::hidden);

  ASSERT_TRUE(run(t::full_caller, Command::make<K::set_user_active>({clerk, false})));
  const Users users = data_of<ResponseKind::users>(run(t::full_caller, Command::make<K::list_users>()).value());
  EXPECT_TRUE(std::any_of(users.begin(), users.end(), [&](const User& u) { return u.id == clerk && !u.is_active; }));
  const Caller as_clerk{"clerk2", clerk, false, false};
  EXPECT_TRUE(said_key(run(as_clerk, Command::make<K::query_rows>({"t_customers", std::nullopt, {}, 0, 50})))
                  .starts_with("denied."));
  ASSERT_TRUE(run(t::full_caller, Command::make<K::set_user_active>({clerk, true})));

  const RowPage page = data_of<ResponseKind::rows>(
      run(as_clerk, Command::make<K::query_rows>({"t_customers", std::nullopt, {}, 0, 50})).value());
  EXPECT_EQ(page.columns, (std::vector<std::string>{"name", "city"}));
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0].id, 1);
  EXPECT_EQ(page.rows[1].id, 3);
  const Answer commit = run(
      as_clerk, Command::make<K::commit_edit>({"t_customers", {row_edit::Update{1, 0, {{"name", Value::text("X")}}}}}));
  EXPECT_TRUE(said_key(commit).starts_with("denied.")) << said_key(commit);
}

TEST_F(PeopleCommands, ADeskCannotLockItselfOutButTheHostComputerCan) {
  struct Case {
    Command command;
    std::string key;
  };
  for (const Case& c : {Case{Command::make<K::delete_user>({10}), "people.deleteSelf"},
                        Case{Command::make<K::set_user_active>({10, true}), "people.suspendSelf"},
                        Case{Command::make<K::set_user_active>({10, false}), "people.suspendSelf"},
                        Case{Command::make<K::set_user_role>({10, "User"}), "people.reroleSelf"}}) {
    SCOPED_TRACE(c.key);
    const std::uint64_t before = engine->notice_seq;
    EXPECT_EQ(said_key(run(t::admin_caller, c.command)), c.key);
    EXPECT_TRUE(notices_since(before).empty());
  }
  EXPECT_EQ(db().first_int64("SELECT count(*) FROM _sys_user_roles WHERE user_id = 10 AND role_id = 1").value(), 1);
  // The host computer's caller carries no account, whatever id it holds.
  const Caller host_with_id{"Here", 10, false, true};
  EXPECT_TRUE(run(host_with_id, Command::make<K::set_user_active>({10, true})));
  // Non-administrators are stopped by the gate.
  EXPECT_EQ(said_key(run(t::reader_caller, Command::make<K::list_devices>())), "denied.administer");
}

TEST_F(PeopleCommands, SuspendingFreesLocksAndPublishesPeopleChanged) {
  ASSERT_TRUE(run(t::clerk_caller, Command::make<K::lock_record>({"t_people", 1})));
  std::uint64_t before = engine->notice_seq;
  ASSERT_TRUE(run(t::full_caller, Command::make<K::set_user_active>({13, true})));
  EXPECT_EQ(notices_since(before), (std::vector<std::string>{"people_changed"})) << "reactivating frees nothing";
  before = engine->notice_seq;
  ASSERT_TRUE(run(t::full_caller, Command::make<K::set_user_active>({13, false})));
  EXPECT_EQ(notices_since(before), (std::vector<std::string>{"record_freed", "people_changed"}));
  EXPECT_TRUE(engine->locks.empty());
  // A failed operation frees nothing and publishes nothing.
  before = engine->notice_seq;
  EXPECT_EQ(said_key(run(t::full_caller, Command::make<K::delete_user>({999}))), "people.noSuchUser");
  EXPECT_TRUE(notices_since(before).empty());
}

TEST_F(PeopleCommands, OwnPasswordsAndPasswordsSetForOthers) {
  EXPECT_EQ(said_key(run(t::full_caller, Command::make<K::set_own_password>({PasswordText("x"), PasswordText("y")}))),
            "people.ownerHasNoAccount");
  std::uint64_t before = engine->notice_seq;
  ASSERT_TRUE(run(t::full_caller, Command::make<K::set_password>({13, PasswordText("first password")})));
  EXPECT_TRUE(notices_since(before).empty()) << "a new password is no people change";
  // A wrong current password is reported before a short new one.
  const Answer wrong =
      run(t::clerk_caller, Command::make<K::set_own_password>({PasswordText("not it"), PasswordText("short")}));
  EXPECT_EQ(said_key(wrong), "people.wrongPassword");
  EXPECT_EQ(command_error_text(wrong.error()).find("not it"), std::string::npos);
  EXPECT_EQ(said_key(run(t::clerk_caller,
                         Command::make<K::set_own_password>({PasswordText("first password"), PasswordText("short")}))),
            "people.shortPassword");
  ASSERT_TRUE(run(t::clerk_caller, Command::make<K::set_own_password>(
                                       {PasswordText("first password"), PasswordText("second password")})));
  EXPECT_EQ(said_key(run(t::clerk_caller, Command::make<K::set_own_password>(
                                              {PasswordText("first password"), PasswordText("third password")}))),
            "people.wrongPassword");
}

TEST_F(PeopleCommands, DevicesAndRolesAnswerTheirLists) {
  ASSERT_TRUE(db().exec("INSERT INTO _sys_devices (name, token_hash) VALUES ('Desk', 'h1')"));
  const Devices devices =
      data_of<ResponseKind::devices>(run(t::admin_caller, Command::make<K::list_devices>()).value());
  ASSERT_EQ(devices.size(), 1u);
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t before = engine->notice_seq;
    ASSERT_TRUE(run(t::admin_caller, Command::make<K::revoke_device>({devices[0].id})));
    EXPECT_EQ(notices_since(before), (std::vector<std::string>{"people_changed"}));
  }
  EXPECT_EQ(said_key(run(t::admin_caller, Command::make<K::revoke_device>({999}))), "people.noSuchDevice");
  const Roles roles = data_of<ResponseKind::roles>(run(t::admin_caller, Command::make<K::list_roles>()).value());
  ASSERT_EQ(roles.size(), 4u);
  EXPECT_EQ(roles[0].name, "Administrator");
  EXPECT_EQ(said_key(run(t::admin_caller, Command::make<K::describe_role>({"Nobody"}))), "people.noSuchRole");
}

// A role that does not grant reading must not lift another role's filter or hidden fields.
TEST_F(PeopleCommands, OnlyRolesThatGrantReadingWidenTheSight) {
  ASSERT_TRUE(db().exec(
      "INSERT INTO _sys_roles (id, name, is_admin) VALUES (5, 'Writer', 0);"
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create) VALUES (5, 't_people', 0, 1);"
      "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (13, 5), (11, 5);"));
  const RowPage clerk = data_of<ResponseKind::rows>(
      run(t::clerk_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50})).value());
  ASSERT_EQ(clerk.rows.size(), 1u) << "the clerk's filter still holds";
  EXPECT_EQ(clerk.rows[0].id, 1);
  const RowPage reader = data_of<ResponseKind::rows>(
      run(t::reader_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50})).value());
  EXPECT_EQ(reader.columns, (std::vector<std::string>{"name", "code"})) << "salary stays hidden";
}

// A record filter is written in the formula language: names in brackets, texts in double quotes,
// comparisons as formulas make them. It reaches SQL compiled; one that no longer compiles stops the
// clerk's work on the table, saying whose filter it is, until an administrator mends it.
TEST_F(PeopleCommands, ARecordFilterIsReadAsTheFormulaItIs) {
  const auto clerk_sees = [&] {
    const Answer page = run(t::clerk_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}));
    std::vector<std::int64_t> ids;
    if (!page) return std::optional<std::vector<std::int64_t>>();
    for (const Row& r : data_of<ResponseKind::rows>(*page).rows) ids.push_back(r.id);
    return std::optional(ids);
  };
  struct Case {
    const char* filter;
    std::vector<std::int64_t> seen;
  };
  const Case cases[] = {
      {R"([Name] = "Bob")", {2}},
      {R"([Salary] > 15 or [Code] = "a")", {1, 2}},
      {R"(Salary < 15 and not ([Name] = "Bob"))", {1}},
  };
  for (const Case& c : cases) {
    GrantArgs g{"Clerk", "t_people", {true, false, true, false}, c.filter, {}};
    ASSERT_TRUE(run(t::full_caller, Command::make<K::grant>(g))) << c.filter;
    EXPECT_EQ(clerk_sees(), std::optional(c.seen)) << c.filter;
  }
  // Stored before a field went away (or written by an older version), it no longer compiles.
  ASSERT_TRUE(db().exec("UPDATE _sys_permissions SET row_filter = '[Gone] > 1' WHERE role_id = 4"));
  const Answer broken = run(t::clerk_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}));
  ASSERT_FALSE(broken);
  const Said* said = error_said(broken.error());
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->key, "sight.filterBroken");
  EXPECT_EQ(said->params.at("role"), "Clerk");
  EXPECT_EQ(said->params.at("table"), "People") << "the table by its display name";
  EXPECT_EQ(said->params.at("whyKey"), "filter.wontDo");
  EXPECT_TRUE(said->params.at("why").starts_with("this record filter will not do: ")) << said->params.at("why");
  EXPECT_TRUE(said->params.contains("why.whyKey")) << "the formula language's own message rides along";
  const std::string said_text = command_error_text(broken.error());
  EXPECT_NE(
      said_text.find(
          "the record filter for role 'Clerk' on 'People' no longer works out — this record filter will not do: "),
      std::string::npos)
      << said_text;
  EXPECT_TRUE(said_text.ends_with(". An administrator can mend it on the People screen.")) << said_text;

  // A second role without a filter opens the table; the broken filter is then never compiled.
  ASSERT_TRUE(db().exec("INSERT INTO _sys_user_roles (user_id, role_id) VALUES (13, 3)"));
  EXPECT_EQ(clerk_sees(), std::optional(std::vector<std::int64_t>{1, 2}));
  // A filter that works out to something other than yes or no is refused when granted.
  const Answer number =
      run(t::full_caller,
          Command::make<K::grant>(GrantArgs{"Clerk", "t_people", {true, false, true, false}, "Salary + 1", {}}));
  EXPECT_EQ(said_key(number), "filter.notTest");
  EXPECT_TRUE(command_error_text(number.error())
                  .ends_with("a record filter is a yes-or-no test, and 'Salary + 1' works out to a whole number. Try "
                             "something like Balance > 0."))
      << command_error_text(number.error());
}

// A summary field shows a figure worked out over another table's records: it is hidden unless
// the user sees that table whole.
TEST_F(PeopleCommands, ASummaryFieldIsHiddenUnlessItsTableIsSeenWhole) {
  const auto made = db().exec(
      "CREATE TABLE t_teams (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
      "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
      "title TEXT, lead INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_teams', 'Teams');"
      // A summary field is a formula without a column of its own.
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order,"
      " formula) VALUES"
      " ('t_teams', 'title', 'Title', 'text', '{\"kind\":\"text\"}', 1, NULL),"
      " ('t_teams', 'lead', 'Lead', 'integer', '{\"kind\":\"integer\"}', 2, NULL),"
      " ('t_teams', 'payroll', 'Payroll', 'integer', '{\"kind\":\"integer\"}', 3, 'SUMOF(Members, Salary)'),"
      " ('t_teams', 'heads', 'Heads', 'integer', '{\"kind\":\"integer\"}', 4, 'COUNTOF(Members)');"
      "INSERT INTO t_teams (\"_id\", title, lead) VALUES (1, 'Office', 1);"
      "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (9, 'Members', 't_teams', 't_people');"
      "INSERT INTO _sys_relationship_fields VALUES (9, 0, 'lead', '_id');"
      "INSERT INTO _sys_roles (id, name, is_admin) VALUES (6, 'Teams', 0);"
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read) VALUES (6, 't_teams', 1), (3, 't_teams', 1), (4, 't_teams', 1);"
      "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (14, 'tess', 'Tess', 1);"
      "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (14, 6);");
  ASSERT_TRUE(made) << made.error().message;
  const auto hidden_on_teams = [&](std::int64_t user) {
    auto sight = user_sight(db(), user, "t_teams", sight_readers(db()));
    EXPECT_TRUE(sight) << (sight ? "" : sight.error().text());
    return sight ? sight->hidden : std::set<std::string>{"(failed)"};
  };
  struct Case {
    const char* who;
    std::int64_t user;
    std::set<std::string> hidden;
  };
  const Case cases[] = {
      {"no read right on the people", 14, {"heads", "payroll"}},
      {"people read with a hidden and a read-only field", 11, {"heads", "payroll"}},
      {"people read through a filter", 13, {"heads", "payroll"}},
  };
  for (const Case& c : cases) EXPECT_EQ(hidden_on_teams(c.user), c.hidden) << c.who;
  // With the people seen whole the figures show.
  ASSERT_TRUE(db().exec("INSERT INTO _sys_permissions (role_id, table_ident, can_read) VALUES (6, 't_people', 1)"));
  EXPECT_EQ(hidden_on_teams(14), std::set<std::string>{}) << "full sight of the people";
  // Two tables whose summaries reach each other in a circle end at the depth bound.
  ASSERT_TRUE(db().exec(
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order,"
      " formula) VALUES ('t_people', 'teams', 'Teams', 'integer', '{\"kind\":\"integer\"}', 4, 'COUNTOF(Led)');"
      "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (10, 'Led', 't_people', 't_teams');"
      "INSERT INTO _sys_relationship_fields VALUES (10, 0, '_id', 'lead');"));
  EXPECT_EQ(hidden_on_teams(14), (std::set<std::string>{"heads", "payroll"}))
      << "each table's summaries hide the other's at the bottom of the circle";
}

// The page sends its requests as text; a refusal read back from the answer never holds the password.
TEST_F(PeopleCommands, RequestsAsTheyArriveFromThePage) {
  const std::string made = text(
      t::full_caller,
      R"({"command":"create_user","args":{"login":"pat","display_name":"Pat","password":"long enough","role":"User"}})");
  EXPECT_TRUE(made.starts_with(R"({"response":"user_id","data":)")) << made;
  const std::string refused = text(
      t::full_caller,
      R"({"command":"create_user","args":{"login":"PAT","display_name":"P","password":"s3cret-here","role":"User"}})");
  EXPECT_NE(refused.find("people.loginTaken"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("s3cret-here"), std::string::npos) << refused;
  const std::string granted = text(
      t::full_caller,
      R"({"command":"grant","args":{"role":"User","table":"t_customers","permissions":{"read":true,"create":false,"update":false,"delete":false},"filter":null,"field_access":{}}})");
  EXPECT_EQ(granted, R"({"response":"done"})");
}

// Rules that cannot be read hide everything rather than nothing.
TEST_F(PeopleCommands, UnreadableFieldAccessClosesTheTable) {
  ASSERT_TRUE(db().exec("UPDATE _sys_permissions SET field_access = '{\"salary\":' WHERE role_id = 3"));
  const Answer a = run(t::reader_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}));
  ASSERT_FALSE(a);
  EXPECT_NE(command_error_text(a.error()).find("cannot be read"), std::string::npos) << command_error_text(a.error());
  EXPECT_TRUE(run(t::full_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50})));
}

}  // namespace people_handlers_test
}  // namespace velk::core::engine
