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

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/formula/formula_meaning.hpp"
#include "core/formula/formula_references.hpp"
#include "core/formula/parse_formula.hpp"
#include "core/formula/rename_in_formula.hpp"
#include "core/json/json.hpp"
#include "core/json/parsed_testing.hpp"

#include <sqlite3.h>

namespace velk::core::formula {
namespace shared_cases_test {

using Json = json::road_checks::Read;
using json::road_checks::Arg;

Json read_cases() {
  // CTest names the source folder in the environment, so no object holds the path of one clone.
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/formula/cases.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Read as a parsed value: of a key given twice, the later one stands.
  const auto content = json::parsed_value_from_text(text.str());
  if (!content) ADD_FAILURE() << "cases.json: " << content.error().message;
  return content ? Json(*content) : Json();
}

// A value the test works out, as the parsed value the cases would hold for it.
Json written(const Arg& value) { return json::road_checks::settled(value); }

FieldType field_type_named(const std::string& name, const Json& field) {
  if (name == "memo") return field_type::Memo{};
  if (name == "integer") return field_type::Integer{};
  if (name == "number") return field_type::Number{};
  if (name == "decimal") {
    return field_type::Decimal{field["scale"].as<std::uint8_t>(), std::nullopt};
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
  out.display_name = table["display_name"].str();
  for (const auto& f : table["fields"].items()) {
    FieldDef field;
    field.ident = f["ident"].str();
    field.display_name = f["display_name"].str();
    field.field_type = field_type_named(f["type"].str(), f);
    if (f["worked_out"].as_or(false)) {
      field.calculated = true;
      field.formula = "1";
    }
    field.summarises = f["summarises"].as_or(false);
    out.fields.push_back(std::move(field));
  }
  return out;
}

FormulaScope scope_of(const Json& tables, const std::string& ident) {
  const Json table = tables[ident];
  FormulaScope scope;
  scope.table = table_of(ident, table);
  for (const auto& r : table["reachable"].items()) {
    const std::string far = r["far"].str();
    scope.reachable.push_back(Reach{r["name"].str(), table_of(far, tables[far]),
                                    r["near"].as<std::vector<Identifier>>(),
                                    r["far_fields"].as<std::vector<Identifier>>()});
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
  if (std::holds_alternative<field_type::Integer>(type) || std::holds_alternative<field_type::Decimal>(type) ||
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
    for (const auto& [ident, table] : tables.members()) create(ident, table);
  }

  // The value the SQL works out on the record, written as the cases write values.
  Json evaluate(const std::string& sql, const std::string& table, std::int64_t id, FormulaType kind) const {
    auto stmt = connection_.prepare(fmt::format("SELECT {} FROM {} WHERE \"_id\" = ?1", sql, quote_ident(table)));
    if (!stmt) return written("cannot prepare: " + stmt.error().message);
    stmt->bind(1, id);
    auto row = stmt->step();
    if (!row || !*row) return written("no row");
    const ColumnType type = stmt->column_type(0);
    if (type == ColumnType::null) return written(nullptr);
    switch (kind.tag) {
      case FormulaTag::integer:
        if (type == ColumnType::integer) return written(stmt->column_int64(0));
        return written("not a whole number: " + stmt->column_text(0));
        break;
      case FormulaTag::number: return written(stmt->column_double(0));
      case FormulaTag::money:
        if (type == ColumnType::integer) return written(amount_text(stmt->column_int64(0), kind.scale));
        return written("not a scaled amount: " + stmt->column_text(0));
        break;
      case FormulaTag::boolean: return written(stmt->column_int64(0) != 0);
      default:
        if (type != ColumnType::text) return written("not text: " + stmt->column_text(0));
        return written(stmt->column_text(0));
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
    for (const auto& record : table["records"].items()) {
      auto stmt = connection_.prepare(fmt::format("INSERT INTO {} (\"_id\") VALUES (?1)", quote_ident(ident)));
      ASSERT_TRUE(stmt);
      stmt->bind(1, record["_id"].as<std::int64_t>());
      ASSERT_TRUE(stmt->run());
      for (const FieldDef& field : def.fields) {
        if (!record.contains(field.ident)) continue;
        set(ident, record["_id"].as<std::int64_t>(), field, record[field.ident]);
      }
    }
  }

  void set(const std::string& table, std::int64_t id, const FieldDef& field, const Json& value) {
    auto stmt = connection_.prepare(
        fmt::format("UPDATE {} SET {} = ?2 WHERE \"_id\" = ?1", quote_ident(table), quote_ident(field.ident)));
    ASSERT_TRUE(stmt);
    stmt->bind(1, id);
    if (value.is_null()) {
      stmt->bind(2, nullptr);
    } else if (const auto* decimal = std::get_if<field_type::Decimal>(&field.field_type)) {
      stmt->bind(2, scaled_amount(value.str(), decimal->scale));
    } else if (value.is_boolean()) {
      stmt->bind(2, std::int64_t{value.as<bool>() ? 1 : 0});
    } else if (value.is_number_integer()) {
      stmt->bind(2, value.as<std::int64_t>());
    } else if (value.is_number()) {
      stmt->bind(2, value.as<double>());
    } else {
      stmt->bind(2, value.str());
    }
    ASSERT_TRUE(stmt->run());
  }

  Connection connection_;
};

template <class T>
std::vector<T> list_or_empty(const Json& c, const char* key) {
  return c.contains(key) ? c[key].as<std::vector<T>>() : std::vector<T>{};
}

TEST(SharedFormulaCases, EngineGivesTheTableAnswers) {
  const Json all = read_cases();
  ASSERT_TRUE(all.contains("cases"));
  const Json tables = all["tables"];
  const CaseDatabase db(tables);
  std::size_t evaluated = 0;
  for (const auto& c : all["cases"].items()) {
    const std::string formula = c["formula"].str();
    const std::string table = c["table"].str();
    FormulaScope scope = scope_of(tables, table);
    scope.reads_worked_out = c["reads_worked_out"].as_or(false);
    const auto compiled = parse_formula(formula, scope);
    if (c.contains("type")) {
      ASSERT_TRUE(compiled.has_value()) << formula << ": " << compiled.error().message;
      EXPECT_EQ(describe_formula_type(compiled->kind), c["type"].str()) << formula;
      if (c.contains("scale")) {
        EXPECT_EQ(compiled->kind.scale, c["scale"].as<int>()) << formula;
      }
      if (c.contains("uses")) {
        EXPECT_EQ(compiled->uses, list_or_empty<std::string>(c, "uses")) << formula;
      }
      if (c.contains("summarises")) {
        EXPECT_EQ(compiled->summarises, list_or_empty<std::string>(c, "summarises")) << formula;
      }
      if (c.contains("reads_far")) {
        std::vector<std::pair<Identifier, Identifier>> far;
        for (const auto& pair : c["reads_far"].items()) far.emplace_back(pair[0].str(), pair[1].str());
        EXPECT_EQ(compiled->reads_far, far) << formula;
      }
      if (c.contains("record")) {
        ++evaluated;
        EXPECT_EQ(db.evaluate(compiled->sql, table, c["record"].as<std::int64_t>(), compiled->kind), c["value"])
            << formula << " on record " << c["record"] << "\n  SQL: " << compiled->sql;
      }
      continue;
    }
    ASSERT_FALSE(compiled.has_value()) << formula << " compiled to " << compiled->sql;
    EXPECT_EQ(compiled.error().message, c["message"].str()) << formula;
    EXPECT_EQ(compiled.error().at, c["at"].as<std::size_t>()) << formula;
    std::optional<Said> said;
    if (c.contains("said")) {
      said = Said{c["said"]["key"].str(), c["said"]["params"].as<std::map<std::string, std::string>>()};
    }
    EXPECT_EQ(compiled.error().said, said) << formula;
  }
  EXPECT_GT(evaluated, 0u);
}

// check_formula answers the same cases: the meaning, or `invalid` without a position.
TEST(SharedFormulaCases, CheckFormulaAnswersTheSameCases) {
  const Json all = read_cases();
  ASSERT_TRUE(all.contains("cases"));
  for (const auto& c : all["cases"].items()) {
    if (c["reads_worked_out"].as_or(false)) continue;
    const std::string formula = c["formula"].str();
    const auto answer = check_formula(formula, scope_of(all["tables"], c["table"].str()));
    if (c.contains("type")) {
      ASSERT_TRUE(answer.has_value()) << formula;
      EXPECT_EQ(answer->describes, c["type"].str()) << formula;
      continue;
    }
    ASSERT_FALSE(answer.has_value()) << formula;
    const auto* invalid = std::get_if<command_error::Invalid>(&answer.error().kind);
    ASSERT_NE(invalid, nullptr) << formula;
    EXPECT_EQ(invalid->message, c["message"].str()) << formula;
    EXPECT_FALSE(invalid->at.has_value()) << formula;
    EXPECT_EQ(invalid->said.has_value(), c.contains("said")) << formula;
  }
}

TEST(SharedFormulaCases, RenamesAndSummariesAnswerAlike) {
  const Json all = read_cases();
  ASSERT_TRUE(all.contains("renames"));
  for (const auto& c : all["renames"].items()) {
    const std::string formula = c["formula"].str();
    const std::string table = c["table"].str();
    const FormulaScope scope = scope_of(all["tables"], table);
    std::optional<std::string> expected;
    if (!c["result"].is_null()) expected = c["result"].str();
    EXPECT_EQ(rename_in_formula(formula, scope, c["far"].as_or(table), c["field"].str(), c["to"].str()), expected)
        << formula;
  }
  for (const auto& c : all["summarised"].items()) {
    EXPECT_EQ(formula_summarises_over(c["formula"].str(), c["relationship"].str()), c["answer"].as<bool>())
        << c["formula"];
  }
}

}  // namespace shared_cases_test
}  // namespace velk::core::formula
