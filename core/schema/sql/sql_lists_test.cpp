// The SQL list builders: quoting, numbering and the rule literals.
#include "core/schema/sql/sql_lists.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace velk::core::schema {
namespace sql_lists_test {

using Texts = std::vector<std::string>;

FieldDef field(std::string ident) {
  FieldDef f;
  f.ident = std::move(ident);
  return f;
}

TEST(SqlLists, NumberedAssignmentsStartAfterTheFirstNumber) {
  const std::vector<FieldDef> fields{field("a"), field("b\"c")};
  EXPECT_EQ(numbered_assignments(fields, 2), (Texts{R"("a" = ?3)", R"("b""c" = ?4)"}));
}

TEST(SqlLists, AliasedColumnsQuoteTheRecordIdLikeAnyName) {
  const Texts columns{"_id", "email"};
  EXPECT_EQ(aliased_columns(columns, 0), (Texts{R"("_id" AS k0)", R"("email" AS k1)"}));
}

TEST(SqlLists, PositionTexts) {
  struct Case {
    std::int64_t first, last;
    Texts texts;
  };
  const Case cases[] = {
      {1, 3, {"1", "2", "3"}},
      {1, 0, {}},
      {5, 5, {"5"}},
      {LLONG_MAX, LLONG_MAX, {"9223372036854775807"}},  // the walk stops without stepping past the end
  };
  for (const Case& c : cases) EXPECT_EQ(position_texts(c.first, c.last), c.texts) << c.first << ".." << c.last;
}

TEST(SqlLists, QualifiedPairsStopAtTheShorterList) {
  const Texts left{"a", "b"};
  const Texts right{"x", "y", "z"};
  EXPECT_EQ(qualified_pairs(left, right, "t0", "t\"1"),
            (Texts{R"("t0"."a" = "t""1"."x")", R"("t0"."b" = "t""1"."y")"}));
}

TEST(SqlLists, NotBlankConditionsDoubleInnerQuotesInBothPlaces) {
  const Texts columns{"a\"b"};
  EXPECT_EQ(not_blank_conditions(columns), (Texts{R"("a""b" IS NOT NULL AND trim(CAST("a""b" AS TEXT)) <> '')"}));
}

TEST(SqlLists, RebuildSelectListTakesTheConvertedColumnFromItsTable) {
  const Texts columns{R"("_id")", R"("qty")", R"("qty2")"};
  EXPECT_EQ(rebuild_select_list(columns, std::string(R"("qty")")),
            (Texts{R"(old."_id")", R"(converted."v")", R"(old."qty2")"}));
  EXPECT_EQ(rebuild_select_list(columns, std::nullopt), (Texts{R"(old."_id")", R"(old."qty")", R"(old."qty2")"}));
}

TEST(SqlLists, ViewAndRelatedSelectLists) {
  const std::vector<FieldDef> fields{field("f1"), field("f\"2")};
  const std::string_view audit[] = {"_created_at", "_updated_by"};
  EXPECT_EQ(view_columns(fields, "t1"), (Texts{R"("t1"."f1")", R"("t1"."f""2")"}));
  EXPECT_EQ(view_system_columns(audit, "t\"1"), (Texts{R"("t""1"."_created_at")", R"("t""1"."_updated_by")"}));
  const std::string_view leading[] = {R"("_id")", R"("_version")"};
  EXPECT_EQ(related_select_list(leading, fields, audit),
            (Texts{R"("_id")", R"("_version")", R"("f1")", R"("f""2")", R"("_created_at")", R"("_updated_by")"}));
}

TEST(SqlLists, RuleLiteralsRefuseTheListAtTheFirstMisfit) {
  const std::vector<Value> fine{Value::text("5"), Value::null(), Value::text("it's")};
  auto as_text = rule_literals(fine, field_type::Text{}, "Note");
  ASSERT_TRUE(as_text.has_value());
  EXPECT_EQ(*as_text, (Texts{"'5'", "NULL", "'it''s'"}));

  const std::vector<Value> numbers{Value::integer(5), Value::text("abc")};
  auto refused = rule_literals(numbers, field_type::Integer{}, "Qty");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().text().find("'abc' is not valid for Qty"), std::string::npos) << refused.error().text();
}

}  // namespace sql_lists_test
}  // namespace velk::core::schema
