// Identifiers made from names.
#include "core/schema/names/make_ident.hpp"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "core/value/text/utf8.hpp"

namespace velk::core::schema {
namespace {

constexpr std::size_t most_chars = 63;

constexpr std::array<std::string_view, 147> keywords{"ABORT",
                                                     "ACTION",
                                                     "ADD",
                                                     "AFTER",
                                                     "ALL",
                                                     "ALTER",
                                                     "ALWAYS",
                                                     "ANALYZE",
                                                     "AND",
                                                     "AS",
                                                     "ASC",
                                                     "ATTACH",
                                                     "AUTOINCREMENT",
                                                     "BEFORE",
                                                     "BEGIN",
                                                     "BETWEEN",
                                                     "BY",
                                                     "CASCADE",
                                                     "CASE",
                                                     "CAST",
                                                     "CHECK",
                                                     "COLLATE",
                                                     "COLUMN",
                                                     "COMMIT",
                                                     "CONFLICT",
                                                     "CONSTRAINT",
                                                     "CREATE",
                                                     "CROSS",
                                                     "CURRENT",
                                                     "CURRENT_DATE",
                                                     "CURRENT_TIME",
                                                     "CURRENT_TIMESTAMP",
                                                     "DATABASE",
                                                     "DEFAULT",
                                                     "DEFERRABLE",
                                                     "DEFERRED",
                                                     "DELETE",
                                                     "DESC",
                                                     "DETACH",
                                                     "DISTINCT",
                                                     "DO",
                                                     "DROP",
                                                     "EACH",
                                                     "ELSE",
                                                     "END",
                                                     "ESCAPE",
                                                     "EXCEPT",
                                                     "EXCLUDE",
                                                     "EXCLUSIVE",
                                                     "EXISTS",
                                                     "EXPLAIN",
                                                     "FAIL",
                                                     "FILTER",
                                                     "FIRST",
                                                     "FOLLOWING",
                                                     "FOR",
                                                     "FOREIGN",
                                                     "FROM",
                                                     "FULL",
                                                     "GENERATED",
                                                     "GLOB",
                                                     "GROUP",
                                                     "GROUPS",
                                                     "HAVING",
                                                     "IF",
                                                     "IGNORE",
                                                     "IMMEDIATE",
                                                     "IN",
                                                     "INDEX",
                                                     "INDEXED",
                                                     "INITIALLY",
                                                     "INNER",
                                                     "INSERT",
                                                     "INSTEAD",
                                                     "INTERSECT",
                                                     "INTO",
                                                     "IS",
                                                     "ISNULL",
                                                     "JOIN",
                                                     "KEY",
                                                     "LAST",
                                                     "LEFT",
                                                     "LIKE",
                                                     "LIMIT",
                                                     "MATCH",
                                                     "MATERIALIZED",
                                                     "NATURAL",
                                                     "NO",
                                                     "NOT",
                                                     "NOTHING",
                                                     "NOTNULL",
                                                     "NULL",
                                                     "NULLS",
                                                     "OF",
                                                     "OFFSET",
                                                     "ON",
                                                     "OR",
                                                     "ORDER",
                                                     "OTHERS",
                                                     "OUTER",
                                                     "OVER",
                                                     "PARTITION",
                                                     "PLAN",
                                                     "PRAGMA",
                                                     "PRECEDING",
                                                     "PRIMARY",
                                                     "QUERY",
                                                     "RAISE",
                                                     "RANGE",
                                                     "RECURSIVE",
                                                     "REFERENCES",
                                                     "REGEXP",
                                                     "REINDEX",
                                                     "RELEASE",
                                                     "RENAME",
                                                     "REPLACE",
                                                     "RESTRICT",
                                                     "RETURNING",
                                                     "RIGHT",
                                                     "ROLLBACK",
                                                     "ROW",
                                                     "ROWS",
                                                     "SAVEPOINT",
                                                     "SELECT",
                                                     "SET",
                                                     "TABLE",
                                                     "TEMP",
                                                     "TEMPORARY",
                                                     "THEN",
                                                     "TIES",
                                                     "TO",
                                                     "TRANSACTION",
                                                     "TRIGGER",
                                                     "UNBOUNDED",
                                                     "UNION",
                                                     "UNIQUE",
                                                     "UPDATE",
                                                     "USING",
                                                     "VACUUM",
                                                     "VALUES",
                                                     "VIEW",
                                                     "VIRTUAL",
                                                     "WHEN",
                                                     "WHERE",
                                                     "WINDOW",
                                                     "WITH",
                                                     "WITHOUT"};

bool is_numeric(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
bool is_kept(UChar32 c) { return c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || is_numeric(c); }

void append(std::string& out, UChar32 c) {
  char buffer[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buffer, n, c);
  out.append(buffer, static_cast<std::size_t>(n));
}

// The full lower-case mapping of one character alone: a lone capital sigma is σ, İ gives two.
std::vector<UChar32> lower_alone(UChar32 c) {
  UChar in[2];
  int32_t in_len = 0;
  U16_APPEND_UNSAFE(in, in_len, c);
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t out_len = u_strToLower(out, 8, in, in_len, "", &status);
  if (U_FAILURE(status)) return {c};
  std::vector<UChar32> chars;
  for (int32_t i = 0; i < out_len;) {
    UChar32 d;
    U16_NEXT(out, i, out_len, d);
    chars.push_back(d);
  }
  return chars;
}

// The first n characters of valid UTF-8.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  std::size_t count = 0;
  while (i < text.size() && count < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++count;
  }
  return std::string(text.substr(0, std::min(i, text.size())));
}

bool starts_with_digit(std::string_view text) {
  if (text.empty()) return false;
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
  return c >= 0 && is_numeric(c);
}

bool same_ascii_folded(std::string_view a, std::string_view b) { return same_ignoring_ascii_case(a, b); }

}  // namespace

std::string ident_from_name(std::string_view given) {
  const std::string name = lossy_utf8(given);
  std::string out;
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(name.data(), i, length, c);
    if (c < 0) c = 0xFFFD;
    for (const UChar32 d : lower_alone(c)) {
      if (is_kept(d)) {
        append(out, d);
      } else if (!out.empty() && out.back() != '_') {
        out += '_';
      }
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  const auto lead = out.find_first_not_of('_');
  if (lead == std::string::npos) return "";
  out.erase(0, lead);
  if (starts_with_digit(out)) out = "f_" + out;
  return first_chars(out, most_chars);
}

bool is_sql_keyword(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::binary_search(keywords.begin(), keywords.end(), std::string_view(upper));
}

bool ident_taken(const std::vector<std::string>& first, const std::vector<std::string>& second, std::string_view text) {
  const auto equal = [&](const std::string& entry) { return same_ascii_folded(entry, text); };
  return std::any_of(first.begin(), first.end(), equal) || std::any_of(second.begin(), second.end(), equal);
}

std::string make_plain_ident(std::string_view name, std::string_view fallback) {
  std::string base = ident_from_name(name);
  if (base.empty()) base = ident_from_name(fallback);
  if (base.empty()) base = "field";
  if (is_sql_keyword(base)) base = first_chars(base, most_chars - 1) + "_";
  return base;
}

std::string make_unique_ident(std::string base, const std::function<bool(std::string_view)>& taken) {
  if (!taken(base)) return base;
  for (std::uint64_t n = 2;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    std::string candidate = first_chars(base, most_chars - suffix.size()) + suffix;
    if (!taken(candidate)) return candidate;
  }
}

std::string make_table_ident(std::string_view name, std::string_view fallback, const std::vector<std::string>& tables,
                             const std::vector<std::string>& retired) {
  std::string base = make_plain_ident(name, fallback);
  if (base.size() >= 7 && same_ascii_folded(std::string_view(base).substr(0, 7), "sqlite_")) {
    base = first_chars("t_" + base, most_chars);
  }
  return make_unique_ident(std::move(base), [&](std::string_view c) { return ident_taken(tables, retired, c); });
}

std::string make_ident(std::string_view name, std::string_view fallback, const std::set<std::string>& taken) {
  return make_unique_ident(make_plain_ident(name, fallback),
                           [&](std::string_view c) { return taken.contains(std::string(c)); });
}

}  // namespace velk::core::schema
