// The check the formula fuzz target and its fixed-seed test share: a formula either fails with a
// formula message or compiles to exactly one SQLite expression over its table.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/quote.hpp"
#include "core/formula/code_points.hpp"
#include "core/formula/formula_limits.hpp"
#include "core/formula/formula_fields_testing.hpp"
#include "core/formula/parse_formula.hpp"
#include "core/people/record_filter_check.hpp"

namespace velk::core::fuzz {
using namespace engine;

using core::testing::formula_field;

// A table "t" with a field of every type, names that need quoting, and relationships to "far"
// and to itself.
inline FormulaScope fuzz_scope() {
  FormulaScope scope;
  scope.table.ident = "t";
  scope.table.display_name = "T";
  scope.table.fields = {
      formula_field("a", "A", field_type::Text{}),
      formula_field("n", "N", field_type::Integer{}),
      formula_field("x", "X", field_type::Number{}),
      formula_field("m", "M", field_type::Decimal{2, std::nullopt}),
      formula_field("m4", "M4", field_type::Decimal{4, std::nullopt}),
      formula_field("m0", "M0", field_type::Decimal{0, std::nullopt}),
      formula_field("b", "B", field_type::Boolean{}),
      formula_field("d", "D", field_type::Date{}),
      formula_field("h", "H", field_type::Time{}),
      formula_field("s", "S", field_type::Timestamp{}),
      formula_field("q\"uote'd; --", "Odd", field_type::Text{}),
      formula_field("w", "W", field_type::Integer{}, true),
  };
  TableDef far;
  far.ident = "far\"; DROP TABLE t; --";
  far.display_name = "Far";
  far.fields = {
      formula_field("t_id", "Link", field_type::Integer{}),
      formula_field("v", "V", field_type::Decimal{3, std::nullopt}),
      formula_field("k", "K", field_type::Integer{}),
      formula_field("txt", "Txt", field_type::Text{}),
      formula_field("y", "Y", field_type::Boolean{}),
      formula_field("z", "Z", field_type::Number{}, true, true),
  };
  scope.reachable = {
      Reach{"Far", far, {"_id"}, {"t_id"}},
      Reach{"Two", far, {"_id", "n"}, {"t_id", "k"}},
      Reach{"Self", scope.table, {"_id"}, {"n"}},
  };
  scope.reads_worked_out = true;
  return scope;
}

// One in-memory database holding the scope's tables, with double-quoted strings refused so an
// identifier can never be read as a text.
class FormulaSqlCheck {
 public:
  FormulaSqlCheck() : scope_(fuzz_scope()) {
    sqlite3_open(":memory:", &db_);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    create(scope_.table);
    create(scope_.reachable.front().far);
  }
  ~FormulaSqlCheck() { sqlite3_close(db_); }
  FormulaSqlCheck(const FormulaSqlCheck&) = delete;
  FormulaSqlCheck& operator=(const FormulaSqlCheck&) = delete;

  bool ready() const { return ready_; }

  // Empty when the formula passes; otherwise what went wrong.
  std::string check(std::string_view formula) {
    const auto compiled = parse_formula(formula, scope_);
    if (!compiled) {
      const FormulaProblem& p = compiled.error();
      const std::size_t length = formula_code_points(formula).size();
      if (p.message.empty()) return "a problem without a message";
      if (p.at > length && p.at != max_formula_length) return "a problem beyond the formula";
      return {};
    }
    ++compiled_;
    if (compiled->sql.find('\0') != std::string::npos) return "SQL holding a zero byte";
    if (auto bad = prepares_alone("SELECT " + compiled->sql + " FROM \"t\""); !bad.empty()) {
      return bad + " in: " + compiled->sql;
    }
    if (auto bad = prepares_alone("SELECT (" + compiled->sql + ") FROM \"t\""); !bad.empty()) {
      return bad + " in brackets: " + compiled->sql;
    }
    return {};
  }

  // Empty when the record filter passes: refused with a text, or compiled to a condition on "t"
  // alone that prepares with no parameter left open, so every literal is written into the SQL
  // quoted and nothing of the text can be bound or run as SQL of its own.
  std::string check_filter(std::string_view filter) {
    const auto compiled = check_record_filter(scope_.table, filter);
    if (!compiled) return compiled.error().text().empty() ? "a refusal without a text" : "";
    ++compiled_;
    if (compiled->sql.find('\0') != std::string::npos) return "SQL holding a zero byte";
    const std::string bad = prepares_alone("SELECT count(*) FROM \"t\" WHERE (" + compiled->sql + ")");
    return bad.empty() ? bad : bad + " in: " + compiled->sql;
  }

  std::size_t compiled() const { return compiled_; }

 private:
  void create(const TableDef& table) {
    std::string sql = "CREATE TABLE " + quote_ident(table.ident) + " (\"_id\" INTEGER PRIMARY KEY";
    for (const FieldDef& f : table.fields) sql += ", " + quote_ident(f.ident);
    sql += ")";
    ready_ = ready_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // The statement must prepare, use every byte, give one column and leave no parameter open.
  std::string prepares_alone(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    std::string bad;
    if (rc != SQLITE_OK) {
      bad = std::string("does not prepare (") + sqlite3_errmsg(db_) + ")";
    } else if (tail != sql.data() + sql.size()) {
      bad = "leaves text after the statement";
    } else if (stmt == nullptr || sqlite3_column_count(stmt) != 1) {
      bad = "is not one expression";
    } else if (sqlite3_bind_parameter_count(stmt) != 0) {
      bad = "leaves a parameter open";
    }
    sqlite3_finalize(stmt);
    return bad;
  }

  FormulaScope scope_;
  sqlite3* db_ = nullptr;
  bool ready_ = true;
  std::size_t compiled_ = 0;
};

// Random formulas that mostly follow the grammar, with the odd stray token, so that many
// compile and the rest fail in every way the grammar allows.
class RandomFormulas {
 public:
  explicit RandomFormulas(unsigned seed) : random_(seed) {}

  std::string next() {
    std::string out;
    expression(out, 0);
    if (pick(8) == 0) out.insert(pick(static_cast<unsigned>(out.size() + 1)), stray());
    return out;
  }

 private:
  unsigned pick(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(random_() % n); }

  std::string stray() {
    static const std::vector<std::string> strays{";",
                                                 "'",
                                                 "\"",
                                                 "[",
                                                 "]",
                                                 ")",
                                                 "(",
                                                 ",",
                                                 "--",
                                                 "/*",
                                                 "\\",
                                                 "\x01",
                                                 std::string(1, '\0'),
                                                 "\xC3",
                                                 "\xF0\x9F\x98\x80",
                                                 " x ",
                                                 "1.",
                                                 ".",
                                                 "!",
                                                 "e5",
                                                 " and ",
                                                 " not "};
    return strays[pick(static_cast<unsigned>(strays.size()))];
  }

  void expression(std::string& out, int depth) {
    static const std::vector<std::string> ops{" + ",  " - ", " * ",  " / ", " & ",  " = ",   " <> ",
                                              " != ", " < ", " <= ", " > ", " >= ", " and ", " OR "};
    term(out, depth);
    const unsigned more = depth > 6 ? 0 : pick(3);
    for (unsigned i = 0; i < more; ++i) {
      out += ops[pick(static_cast<unsigned>(ops.size()))];
      term(out, depth + 1);
    }
  }

  void term(std::string& out, int depth) {
    static const std::vector<std::string> fields{"[A]", "N", "x",     "[M]", "m4",     "M0",   "b",    "[D]",
                                                 "h",   "S", "[Odd]", "w",   "[nope]", "true", "FALSE"};
    static const std::vector<std::string> literals{
        "0",       "1",         "2",     "-3",   "1.5", "0.050",        "1.075", "9223372036854775807", "12.", "'x'",
        "'It''s'", "\"q\"\"\"", "'a;b'", "'--'", "''",  "'2024-02-28'", "'\\'"};
    static const std::vector<std::string> functions{"IF",  "ISBLANK", "UPPER",   "lower", "Trim",  "LEFT", "RIGHT",
                                                    "MID", "LENGTH",  "REPLACE", "TEXT",  "ROUND", "ABS",  "MIN",
                                                    "MAX", "YEAR",    "MONTH",   "DAY",   "NOW",   "foo"};
    static const std::vector<std::string> summaries{"COUNTOF", "SUMOF", "AVERAGEOF", "LEASTOF", "GREATESTOF"};
    static const std::vector<std::string> far_names{"Far", "two", "'Self'", "[Far]", "Nope", "1"};
    static const std::vector<std::string> far_fields{"V", "k", "txt", "Y", "z", "n", "a", "'v'", "2"};
    const unsigned choice = depth > 6 ? pick(2) : pick(9);
    switch (choice) {
      case 0: out += fields[pick(static_cast<unsigned>(fields.size()))]; return;
      case 1: out += literals[pick(static_cast<unsigned>(literals.size()))]; return;
      case 2:
        out += "-";
        term(out, depth + 1);
        return;
      case 3:
        out += "not ";
        term(out, depth + 1);
        return;
      case 4:
        out += "(";
        expression(out, depth + 1);
        out += ")";
        return;
      case 5:
      case 6: {
        out += functions[pick(static_cast<unsigned>(functions.size()))] + "(";
        const unsigned count = pick(4);
        for (unsigned i = 0; i < count; ++i) {
          if (i > 0) out += ", ";
          expression(out, depth + 1);
        }
        out += ")";
        return;
      }
      default: {
        out += summaries[pick(static_cast<unsigned>(summaries.size()))] + "(" +
               far_names[pick(static_cast<unsigned>(far_names.size()))];
        if (pick(4) != 0) out += ", " + far_fields[pick(static_cast<unsigned>(far_fields.size()))];
        out += ")";
        return;
      }
    }
  }

  std::mt19937 random_;
};

}  // namespace velk::core::fuzz
