// The formula cases shared with the page: every one must compile to its type or fail alike.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/formula/parse_formula.hpp"
#include "core/json/json.hpp"
#include "core/json/tree.hpp"

namespace velk::core {
namespace {

nlohmann::json read_cases() {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/testdata/formula/cases.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto content = json::content_from_text(text.str());
  if (!content) ADD_FAILURE() << "cases.json: " << content.error().message;
  return content ? json::tree_from_content(*content) : nlohmann::json::object();
}

FieldType field_type_named(const std::string& name, const nlohmann::json& field) {
  if (name == "memo") return field_type::Memo{};
  if (name == "integer") return field_type::Integer{};
  if (name == "number") return field_type::Number{};
  if (name == "decimal") {
    return field_type::Decimal{field.at("scale").get<std::uint8_t>(), std::nullopt};
  }
  if (name == "boolean") return field_type::Boolean{};
  if (name == "date") return field_type::Date{};
  if (name == "time") return field_type::Time{};
  if (name == "timestamp") return field_type::Timestamp{};
  EXPECT_EQ(name, "text");
  return field_type::Text{};
}

FormulaScope scope_of(const nlohmann::json& table) {
  FormulaScope scope;
  scope.table.display_name = table.at("display_name").get<std::string>();
  for (const auto& f : table.at("fields")) {
    FieldDef field;
    field.ident = f.at("ident").get<std::string>();
    field.display_name = f.at("display_name").get<std::string>();
    field.field_type = field_type_named(f.at("type").get<std::string>(), f);
    if (f.value("worked_out", false)) {
      field.calculated = true;
      field.formula = "1";
    }
    scope.table.fields.push_back(std::move(field));
  }
  return scope;
}

TEST(SharedFormulaCases, EngineGivesTheTableAnswers) {
  const nlohmann::json all = read_cases();
  ASSERT_TRUE(all.contains("cases"));
  for (const auto& c : all.at("cases")) {
    const std::string formula = c.at("formula").get<std::string>();
    FormulaScope scope = scope_of(all.at("tables").at(c.at("table").get<std::string>()));
    scope.reads_worked_out = c.value("reads_worked_out", false);
    const auto compiled = parse_formula(formula, scope);
    if (c.contains("type")) {
      ASSERT_TRUE(compiled.has_value()) << formula << ": " << compiled.error().message;
      EXPECT_EQ(describe_formula_type(compiled->kind), c.at("type").get<std::string>()) << formula;
      continue;
    }
    ASSERT_FALSE(compiled.has_value()) << formula;
    EXPECT_EQ(compiled.error().message, c.at("message").get<std::string>()) << formula;
    EXPECT_EQ(compiled.error().at, c.at("at").get<std::size_t>()) << formula;
    std::optional<Said> said;
    if (c.contains("said")) {
      said = Said{c.at("said").at("key").get<std::string>(),
                  c.at("said").at("params").get<std::map<std::string, std::string>>()};
    }
    EXPECT_EQ(compiled.error().said, said) << formula;
  }
}

}  // namespace
}  // namespace velk::core
