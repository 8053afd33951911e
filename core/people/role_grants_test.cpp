// Roles and their grants on a real database file: describing, granting a table, granting an app.
#include "core/people/role_grants.hpp"

#include "core/people/people_db_testing.hpp"

namespace velk::core::people {
namespace role_grants_test {

using testing::refusal_key;

// Two user tables, Zebra before apple in byte order; one app over both.
constexpr const char* grant_setup =
    "CREATE TABLE \"Zebra\" (\"_id\" INTEGER PRIMARY KEY, stripes INTEGER);"
    "CREATE TABLE apple (\"_id\" INTEGER PRIMARY KEY, kind TEXT, balance INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('Zebra', 'Zebras'), ('apple', 'Apples');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('Zebra', 'stripes', 'Stripes', 'integer', '{\"kind\":\"integer\"}', 1),"
    " ('apple', 'kind', 'Kind', 'text', '{\"kind\":\"text\"}', 1),"
    " ('apple', 'balance', 'Balance', 'integer', '{\"kind\":\"integer\"}', 2);"
    "INSERT INTO _sys_roles (id, name, is_admin) VALUES (3, 'Clerk', 0);"
    "INSERT INTO _sys_apps (id, name, position) VALUES (1, 'Orchard', 1), (2, 'Empty', 2);"
    "INSERT INTO _sys_app_tables (app_id, table_ident, position) VALUES (1, 'apple', 1), (1, 'Zebra', 2);";

constexpr TablePermissions read_only{true, false, false, false};
constexpr TablePermissions everything{true, true, true, true};

struct RoleGrants : testing::PeopleDb {
  void SetUp() override {
    testing::PeopleDb::SetUp();
    ASSERT_TRUE(db().exec(grant_setup));
  }
  velk::Expected<void, CoreError> grant(std::string_view table, std::optional<std::string_view> filter,
                                        const FieldAccess& access = {}, std::string_view role = "Clerk",
                                        const std::set<std::string>& remembered = {}) {
    return grant_table(db(), TableGrantRequest{role, table, read_only, filter, access, remembered});
  }
  TableGrant grant_on(std::string_view role, std::string_view table) {
    const RoleDef def = describe_role(db(), role).value();
    for (const TableGrant& g : def.grants) {
      if (g.table == table) return g;
    }
    ADD_FAILURE() << "no grant for " << table;
    return {};
  }
  std::optional<std::string> stored(const char* column, std::string_view table) {
    return db()
        .first_text(std::string("SELECT ") + column + " FROM _sys_permissions WHERE role_id = 3 AND table_ident = ?1",
                    table)
        .value();
  }
};

TEST_F(RoleGrants, DescribeListsEveryTableInByteOrder) {
  auto admin = describe_role(db(), "Administrator").value();
  EXPECT_TRUE(admin.role.is_admin);
  ASSERT_EQ(admin.grants.size(), 2u);
  EXPECT_EQ(admin.grants[0].table, "Zebra");
  EXPECT_EQ(admin.grants[1].table, "apple");
  for (const TableGrant& g : admin.grants) {
    EXPECT_EQ(g.permissions, everything);
    EXPECT_FALSE(g.filter);
    EXPECT_TRUE(g.field_access.empty());
  }
  // A role without rows has no access anywhere.
  const TableGrant none = grant_on("Clerk", "apple");
  EXPECT_EQ(none.display_name, "Apples");
  EXPECT_EQ(none.permissions, TablePermissions{});
  EXPECT_EQ(refusal_key(describe_role(db(), "Clerk ")), "people.noSuchRole");
  EXPECT_EQ(describe_role(db(), "Clerk ").error().text(), "no role called 'Clerk '");
}

TEST_F(RoleGrants, UnreadableStoredFieldAccessFailsTheDescription) {
  ASSERT_TRUE(db().exec(
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read, field_access) VALUES (3, 'apple', 1, '{\"kind\":')"));
  auto r = describe_role(db(), "Clerk");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("the field access rules for 'Clerk' on 'Apples' cannot be read ("))
      << r.error().text();
}

TEST_F(RoleGrants, GrantStoresTrimmedFilterAndFieldAccess) {
  ASSERT_TRUE(grant("apple", "  balance > 0 \t", {{"kind", FieldAccessKind::hidden}}));
  EXPECT_EQ(stored("row_filter", "apple"), "balance > 0");
  EXPECT_EQ(stored("field_access", "apple"), "{\"kind\":\"hidden\"}");
  const TableGrant g = grant_on("Clerk", "apple");
  EXPECT_EQ(g.permissions, read_only);
  EXPECT_EQ(g.filter, "balance > 0");
  EXPECT_EQ(g.field_access.at("kind"), FieldAccessKind::hidden);
  // A second grant replaces the first entirely: no filter and no field access any more.
  ASSERT_TRUE(grant("apple", std::nullopt));
  EXPECT_FALSE(stored("row_filter", "apple"));
  EXPECT_FALSE(stored("field_access", "apple"));
  // A blank filter is stored as none and is not checked.
  ASSERT_TRUE(grant("apple", "   "));
  EXPECT_FALSE(stored("row_filter", "apple"));
}

TEST_F(RoleGrants, GrantRefusalsComeInOrderAndWriteNothing) {
  struct Case {
    std::string table;
    std::optional<std::string> filter;
    FieldAccess access;
    std::string role;
    std::string key;
  };
  for (const Case& c : {
           Case{"_sys_roles", std::nullopt, {}, "Nobody", "schema.noSuchTable"},
           Case{"missing", "balance >", {}, "Nobody", "schema.noSuchTable"},
           Case{"apple", "balance +", {}, "Nobody", "filter.wontDo"},
           Case{"apple",
                std::nullopt,
                {{"zz", FieldAccessKind::hidden}, {"aa", FieldAccessKind::read_only}},
                "Nobody",
                "people.noSuchField"},
           Case{"apple", std::nullopt, {}, "Nobody", "people.noSuchRole"},
       }) {
    SCOPED_TRACE(c.table + "/" + c.key);
    std::optional<std::string_view> filter;
    if (c.filter) filter = *c.filter;
    auto r = grant(c.table, filter, c.access, c.role);
    ASSERT_FALSE(r);
    EXPECT_EQ(refusal_key(r), c.key);
    EXPECT_EQ(count("SELECT count(*) FROM _sys_permissions"), 0);
  }
  // With two unknown idents the first in byte order is named.
  auto two = grant("apple", std::nullopt, {{"zz", FieldAccessKind::hidden}, {"aa", FieldAccessKind::hidden}});
  EXPECT_EQ(two.error().text(), "no field 'aa' in 'Apples' to set access on");
  // A remembered ident may carry access.
  EXPECT_TRUE(grant("apple", std::nullopt, {{"gone", FieldAccessKind::hidden}}, "Clerk", {"gone"}));
}

TEST_F(RoleGrants, GrantAppSetsRightsAndKeepsFilters) {
  ASSERT_TRUE(grant("apple", "balance > 0", {{"kind", FieldAccessKind::read_only}}));
  ASSERT_TRUE(grant_app(db(), "Clerk", "  ORCHARD ", everything));
  EXPECT_EQ(grant_on("Clerk", "apple").permissions, everything);
  EXPECT_EQ(stored("row_filter", "apple"), "balance > 0");
  EXPECT_EQ(stored("field_access", "apple"), "{\"kind\":\"read_only\"}");
  EXPECT_EQ(grant_on("Clerk", "Zebra").permissions, everything);
  EXPECT_FALSE(stored("row_filter", "Zebra"));

  auto missing = grant_app(db(), "Clerk", " Nowhere ", everything);
  EXPECT_EQ(refusal_key(missing), "apps.noSuch");
  EXPECT_EQ(missing.error().text(), "there is no app named ' Nowhere '");
  // An app without tables is reported before an unknown role.
  EXPECT_EQ(refusal_key(grant_app(db(), "Nobody", "empty", everything)), "apps.nothingToGrant");
  EXPECT_EQ(refusal_key(grant_app(db(), "Nobody", "orchard", everything)), "people.noSuchRole");
  EXPECT_FALSE(db().in_transaction());
}

}  // namespace role_grants_test
}  // namespace velk::core::people
