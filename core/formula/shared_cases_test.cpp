// The formula cases shared with the page: each compiles to its type and, run in SQLite on the
// case's record, works out its value; or it fails with the same message, position and key.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/db/connection.hpp"
#include "core/db/connection_setup.hpp"
#include "core/db/quote.hpp"
#include "core/formula/formula_meaning.hpp"
#include "core/formula/formula_references.hpp"
#include "core/formula/parse_formula.hpp"
#include "core/formula/rename_in_formula.hpp"
#include "core/json/json.hpp"
#include "core/json/tree.hpp"

#include <sqlite3.h>

namespace velk::core {
namespace {

using Json = nlohmann::json;

Json read_cases() {
  // CTest names the source folder in the environment, so no object holds the path of one clone.
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/formula/cases.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto content = json::content_from_text(text.str());
  if (!content) ADD_FAILURE() << "cases.json: " << content.error().message;
  return content ? json::tree_from_content(*content) : Json::object();
}

FieldType field_type_named(const std::string& name, const Json& field) {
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

TableDef table_of(const std::string& ident, const Json& table) {
  TableDef out;
  out.ident = ident;
  out.display_name = table.at("display_name").get<std::string>();
  for (const auto& f : table.at("fields")) {
    FieldDef field;
    field.ident = f.at("ident").get<std::string>();
    field.display_name = f.at("display_name").get<std::string>();
    field.field_type = field_type_named(f.at("type").get<std::string>(), f);
    if (f.value("worked_out", false)) {
      field.calculated = true;
      field.formula = "1";
    }
    field.summarises = f.value("summarises", false);
    out.fields.push_back(std::move(field));
  }
  return out;
}

FormulaScope scope_of(const Json& tables, const std::string& ident) {
  const Json& table = tables.at(ident);
  FormulaScope scope;
  scope.table = table_of(ident, table);
  for (const auto& r : table.value("reachable", Json::array())) {
    const std::string far = r.at("far").get<std::string>();
    scope.reachable.push_back(Reach{r.at("name").get<std::string>(), table_of(far, tables.at(far)),
                                    r.at("near").get<std::vector<Identifier>>(),
                                    r.at("far_fields").get<std::vector<Identifier>>()});
  }
  return scope;
}

// An amount's text ("-0.05") as its stored scaled whole number at `scale`.
std::int64_t scaled_amount(const std::string& text, unsigned scale) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string whole = text.substr(negative ? 1 : 0);
  std::string fraction;
  if (const auto point = whole.find('.'); point != std::string::npos) {
    fraction = whole.substr(point + 1);
    whole.erase(point);
  }
  fraction.resize(scale, '0');
  const std::int64_t value = std::stoll(whole + fraction);
  return negative ? -value : value;
}

// A scaled whole number as the amount's text, the way results are written in the cases.
std::string amount_text(std::int64_t value, unsigned scale) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  if (scale == 0) return (negative ? "-" : "") + digits;
  if (digits.size() < scale + 1) digits.insert(0, scale + 1 - digits.size(), '0');
  digits.insert(digits.size() - scale, ".");
  return (negative ? "-" : "") + digits;
}

std::string column_declaration(const FieldType& type) {
  if (std::holds_alternative<field_type::Number>(type)) return "REAL";
  if (std::holds_alternative<field_type::Integer>(type) ||
      std::holds_alternative<field_type::Decimal>(type) ||
      std::holds_alternative<field_type::Boolean>(type)) {
    return "INTEGER";
  }
  return "TEXT";
}

// Every table of the cases with its records, in one in-memory database set up as the engine's.
class CaseDatabase {
 public:
  explicit CaseDatabase(const Json& tables) {
    auto opened = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!opened) {
      ADD_FAILURE() << "cannot open a database";
      return;
    }
    connection_ = std::move(*opened);
    if (!set_up_connection(connection_)) ADD_FAILURE() << "cannot set the connection up";
    for (const auto& [ident, table] : tables.items()) create(ident, table);
  }

  // The value the SQL works out on the record, written as the cases write values.
  Json evaluate(const std::string& sql, const std::string& table, std::int64_t id,
                FormulaType kind) const {
    auto stmt = connection_.prepare(
        fmt::format("SELECT {} FROM {} WHERE \"_id\" = ?1", sql, quote_ident(table)));
    if (!stmt) return Json("cannot prepare: " + stmt.error().message);
    stmt->bind(1, id);
    auto row = stmt->step();
    if (!row || !*row) return Json("no row");
    const ColumnType type = stmt->column_type(0);
    if (type == ColumnType::null) return Json(nullptr);
    switch (kind.tag) {
      case FormulaTag::integer:
        if (type == ColumnType::integer) return Json(stmt->column_int64(0));
        return Json("not a whole number: " + stmt->column_text(0));
        break;
      case FormulaTag::number:
        return Json(stmt->column_double(0));
      case FormulaTag::money:
        if (type == ColumnType::integer) return Json(amount_text(stmt->column_int64(0), kind.scale));
        return Json("not a scaled amount: " + stmt->column_text(0));
        break;
      case FormulaTag::boolean:
        return Json(stmt->column_int64(0) != 0);
      default:
        if (type != ColumnType::text) return Json("not text: " + stmt->column_text(0));
        return Json(stmt->column_text(0));
    }
  }

 private:
  void create(const std::string& ident, const Json& table) {
    const TableDef def = table_of(ident, table);
    std::string columns = "\"_id\" INTEGER PRIMARY KEY";
    for (const FieldDef& field : def.fields) {
      columns += ", " + quote_ident(field.ident) + " " + column_declaration(field.field_type);
    }
    ASSERT_TRUE(connection_.exec(fmt::format("CREATE TABLE {} ({})", quote_ident(ident), columns)));
    for (const auto& record : table.value("records", Json::array())) {
      auto stmt = connection_.prepare(fmt::format("INSERT INTO {} (\"_id\") VALUES (?1)",
                                                  quote_ident(ident)));
      ASSERT_TRUE(stmt);
      stmt->bind(1, record.at("_id").get<std::int64_t>());
      ASSERT_TRUE(stmt->run());
      for (const FieldDef& field : def.fields) {
        if (!record.contains(field.ident)) continue;
        set(ident, record.at("_id").get<std::int64_t>(), field, record.at(field.ident));
      }
    }
  }

  void set(const std::string& table, std::int64_t id, const FieldDef& field, const Json& value) {
    auto stmt = connection_.prepare(fmt::format("UPDATE {} SET {} = ?2 WHERE \"_id\" = ?1",
                                                quote_ident(table), quote_ident(field.ident)));
    ASSERT_TRUE(stmt);
    stmt->bind(1, id);
    if (value.is_null()) {
      stmt->bind(2, nullptr);
    } else if (const auto* decimal = std::get_if<field_type::Decimal>(&field.field_type)) {
      stmt->bind(2, scaled_amount(value.get<std::string>(), decimal->scale));
    } else if (value.is_boolean()) {
      stmt->bind(2, std::int64_t{value.get<bool>() ? 1 : 0});
    } else if (value.is_number_integer()) {
      stmt->bind(2, value.get<std::int64_t>());
    } else if (value.is_number()) {
      stmt->bind(2, value.get<double>());
    } else {
      stmt->bind(2, value.get<std::string>());
    }
    ASSERT_TRUE(stmt->run());
  }

  Connection connection_;
};

template <class T>
std::vector<T> list_or_empty(const Json& c, const char* key) {
  return c.contains(key) ? c.at(key).get<std::vector<T>>() : std::vector<T>{};
}

TEST(SharedFormulaCases, EngineGivesTheTableAnswers) {
  const Json all = read_cases();
  ASSERT_TRUE(all.contains("cases"));
  const Json& tables = all.at("tables");
  const CaseDatabase db(tables);
  std::size_t evaluated = 0;
  for (const auto& c : all.at("cases")) {
    const std::string formula = c.at("formula").get<std::string>();
    const std::string table = c.at("table").get<std::string>();
    FormulaScope scope = scope_of(tables, table);
    scope.reads_worked_out = c.value("reads_worked_out", false);
    const auto compiled = parse_formula(formula, scope);
    if (c.contains("type")) {
      ASSERT_TRUE(compiled.has_value()) << formula << ": " << compiled.error().message;
      EXPECT_EQ(describe_formula_type(compiled->kind), c.at("type").get<std::string>()) << formula;
      if (c.contains("scale")) {
        EXPECT_EQ(compiled->kind.scale, c.at("scale").get<int>()) << formula;
      }
      if (c.contains("uses")) {
        EXPECT_EQ(compiled->uses, list_or_empty<std::string>(c, "uses")) << formula;
      }
      if (c.contains("summarises")) {
        EXPECT_EQ(compiled->summarises, list_or_empty<std::string>(c, "summarises")) << formula;
      }
      if (c.contains("reads_far")) {
        std::vector<std::pair<Identifier, Identifier>> far;
        for (const auto& pair : c.at("reads_far")) far.emplace_back(pair.at(0), pair.at(1));
        EXPECT_EQ(compiled->reads_far, far) << formula;
      }
      if (c.contains("record")) {
        ++evaluated;
        EXPECT_EQ(db.evaluate(compiled->sql, table, c.at("record").get<std::int64_t>(), compiled->kind),
                  c.at("value"))
            << formula << " on record " << c.at("record") << "\n  SQL: " << compiled->sql;
      }
      continue;
    }
    ASSERT_FALSE(compiled.has_value()) << formula << " compiled to " << compiled->sql;
    EXPECT_EQ(compiled.error().message, c.at("message").get<std::string>()) << formula;
    EXPECT_EQ(compiled.error().at, c.at("at").get<std::size_t>()) << formula;
    std::optional<Said> said;
    if (c.contains("said")) {
      said = Said{c.at("said").at("key").get<std::string>(),
                  c.at("said").at("params").get<std::map<std::string, std::string>>()};
    }
    EXPECT_EQ(compiled.error().said, said) << formula;
  }
  EXPECT_GT(evaluated, 0u);
}

// check_formula answers the same cases: the meaning, or `invalid` without a position.
TEST(SharedFormulaCases, CheckFormulaAnswersTheSameCases) {
  const Json all = read_cases();
  ASSERT_TRUE(all.contains("cases"));
  for (const auto& c : all.at("cases")) {
    if (c.value("reads_worked_out", false)) continue;
    const std::string formula = c.at("formula").get<std::string>();
    const auto answer = check_formula(formula, scope_of(all.at("tables"), c.at("table")));
    if (c.contains("type")) {
      ASSERT_TRUE(answer.has_value()) << formula;
      EXPECT_EQ(answer->describes, c.at("type").get<std::string>()) << formula;
      continue;
    }
    ASSERT_FALSE(answer.has_value()) << formula;
    const auto* invalid = std::get_if<command_error::Invalid>(&answer.error().kind);
    ASSERT_NE(invalid, nullptr) << formula;
    EXPECT_EQ(invalid->message, c.at("message").get<std::string>()) << formula;
    EXPECT_FALSE(invalid->at.has_value()) << formula;
    EXPECT_EQ(invalid->said.has_value(), c.contains("said")) << formula;
  }
}

TEST(SharedFormulaCases, RenamesAndSummariesAnswerAlike) {
  const Json all = read_cases();
  ASSERT_TRUE(all.contains("renames"));
  for (const auto& c : all.at("renames")) {
    const std::string formula = c.at("formula").get<std::string>();
    const std::string table = c.at("table").get<std::string>();
    const FormulaScope scope = scope_of(all.at("tables"), table);
    std::optional<std::string> expected;
    if (!c.at("result").is_null()) expected = c.at("result").get<std::string>();
    EXPECT_EQ(rename_in_formula(formula, scope, c.value("far", table), c.at("field").get<std::string>(),
                                c.at("to").get<std::string>()),
              expected)
        << formula;
  }
  for (const auto& c : all.at("summarised")) {
    EXPECT_EQ(formula_summarises_over(c.at("formula").get<std::string>(),
                                      c.at("relationship").get<std::string>()),
              c.at("answer").get<bool>())
        << c.at("formula");
  }
}

}  // namespace
}  // namespace velk::core
