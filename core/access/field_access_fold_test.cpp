// Field access of several roles folded into the most open, and unreadable rules refused.
#include "core/access/field_access_fold.hpp"

#include <gtest/gtest.h>

namespace velk::core::access {
namespace field_access_fold_test {

std::uint8_t fold(const std::vector<std::optional<std::string>>& stored, std::string_view field) {
  std::vector<GrantRow> rows;
  for (const auto& s : stored) rows.push_back({std::nullopt, s, "R"});
  auto maps = field_access_rows(rows, "t1");
  EXPECT_TRUE(maps.has_value());
  if (!maps || maps->empty()) return access_open;
  return most_open_field_access(field_access_code(maps->front(), field), std::span(*maps).subspan(1), field);
}

TEST(MostOpenFieldAccess, TheMostOpenRoleWins) {
  struct Case {
    std::vector<std::optional<std::string>> roles;
    std::uint8_t code;
  };
  const Case cases[] = {
      {{R"({"f":"hidden"})", R"({})"}, access_open},
      {{R"({"f":"hidden"})", R"({"f":"read_only"})"}, access_read_only},
      {{R"({"f":"hidden"})", R"({"f":"hidden"})"}, access_hidden},
      {{R"({"f":"hidden"})", std::nullopt}, access_open},  // a NULL rule leaves every field open
      {{R"({"f":"read_only"})"}, access_read_only},
      {{R"({"g":"hidden"})"}, access_open},
  };
  for (const Case& c : cases) EXPECT_EQ(fold(c.roles, "f"), c.code);
}

TEST(MostOpenFieldAccess, NoOtherMapsGivesTheStart) {
  EXPECT_EQ(most_open_field_access(access_hidden, {}, "f"), access_hidden);
}

TEST(FieldAccessRows, UnreadableRulesRefuseNamingTheRole) {
  const char* bad[] = {R"(["f"])", R"({"f":"secret"})", "{", R"({"f":null})"};
  for (const char* text : bad) {
    const std::vector<GrantRow> rows{{std::nullopt, R"({"f":"hidden"})", "Staff"}, {std::nullopt, text, "Temps"}};
    auto maps = field_access_rows(rows, "t1");
    ASSERT_FALSE(maps.has_value()) << text;
    const std::string said = maps.error().text();
    EXPECT_EQ(said.rfind("the field access rules for role 'Temps' on 't1' cannot be read (", 0), 0U) << said;
    EXPECT_NE(said.find(" at line 1 column "), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with("). An administrator can set them again on the People screen.")) << said;
  }
}

}  // namespace field_access_fold_test
}  // namespace velk::core::access
