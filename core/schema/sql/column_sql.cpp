// The SQL of a field's column and the reading back of its DEFAULT text.
#include "core/schema/sql/column_sql.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/text/number_text.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/convert/value_error.hpp"

namespace velk::core::schema {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The default text without white space, in lower case, outer parentheses that pair removed.
std::string comparison_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (is_space(c)) continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  const auto outer_pair = [](std::string_view s) {
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '(') ++depth;
      if (s[i] == ')') --depth;
      if (depth == 0 && i + 1 < s.size()) return false;  // the first parenthesis closes early
    }
    return depth == 0;
  };
  while (outer_pair(out)) out = out.substr(1, out.size() - 2);
  return out;
}

std::optional<std::int64_t> whole_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const std::string_view whole = negative ? text : digits;
  auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
  if (ec != std::errc() || end != whole.data() + whole.size()) return std::nullopt;
  return value;
}

std::optional<double> real_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

}  // namespace

std::string_view storage_type(const FieldType& type) {
  switch (field_kind(type)) {
    case FieldKind::integer:
    case FieldKind::decimal:
    case FieldKind::boolean: return "INTEGER";
    case FieldKind::number: return "REAL";
    default: return "TEXT";
  }
}

std::optional<std::string> type_check_sql(const FieldType& type, std::string_view field_ident) {
  const std::string q = quote_ident(field_ident);
  switch (field_kind(type)) {
    case FieldKind::text:
      if (auto max = text_max_len(type)) return fmt::format("{0} IS NULL OR length({0}) <= {1}", q, *max);
      return std::nullopt;
    case FieldKind::boolean: return fmt::format("{0} IS NULL OR {0} IN (0, 1)", q);
    case FieldKind::date: return fmt::format("{0} IS NULL OR date({0}) IS NOT NULL", q);
    case FieldKind::time: return fmt::format("{0} IS NULL OR time({0}) IS NOT NULL", q);
    case FieldKind::timestamp: return fmt::format("{0} IS NULL OR datetime({0}) IS NOT NULL", q);
    default: return std::nullopt;
  }
}

std::string type_check_name(std::string_view table_ident, std::string_view field_ident) {
  return fmt::format("chk_{}_{}_type", table_ident, field_ident);
}

std::optional<std::string> type_check_constraint(std::string_view table_ident, const FieldDef& field) {
  if (field.calculated || field.summarises) return std::nullopt;
  auto test = type_check_sql(field.field_type, field.ident);
  if (!test) return std::nullopt;
  return fmt::format("CONSTRAINT {} CHECK ({})", quote_ident(type_check_name(table_ident, field.ident)), *test);
}

std::string_view type_words(const FieldType& type) {
  switch (field_kind(type)) {
    case FieldKind::text: return "text";
    case FieldKind::memo: return "long text";
    case FieldKind::integer: return "whole numbers";
    case FieldKind::number: return "numbers";
    case FieldKind::decimal: return "amounts";
    case FieldKind::boolean: return "yes or no";
    case FieldKind::date: return "a date";
    case FieldKind::time: return "a time";
    case FieldKind::timestamp: return "a date and time";
  }
  return "text";
}

std::optional<std::string> default_problem(const FieldDefault& value, const FieldType& type,
                                           std::string_view display_name) {
  const auto cannot = [&](std::string_view what) {
    return fmt::format("'{}' holds {}, so it cannot start out as {}.", display_name, type_words(type), what);
  };
  const FieldKind kind = field_kind(type);
  if (std::holds_alternative<field_default::Today>(value)) {
    if (kind == FieldKind::date) return std::nullopt;
    return cannot("today's date");
  }
  if (std::holds_alternative<field_default::Now>(value)) {
    if (kind == FieldKind::time || kind == FieldKind::timestamp) return std::nullopt;
    return cannot("the moment it was made");
  }
  if (const auto* plain = std::get_if<field_default::Value>(&value)) {
    auto converted = convert_value(plain->value, type, display_name);
    if (!converted) return value_error_text(converted.error());
  }
  return std::nullopt;
}

velk::Expected<std::string, CoreError> default_sql(const FieldDefault& value, const FieldType& type,
                                                   std::string_view display_name) {
  if (std::holds_alternative<field_default::Today>(value)) return std::string("(date('now','localtime'))");
  if (std::holds_alternative<field_default::Now>(value)) {
    return std::string(field_kind(type) == FieldKind::time ? "(time('now','localtime'))"
                                                           : "(datetime('now','localtime'))");
  }
  if (const auto* expression = std::get_if<field_default::Expression>(&value)) return "(" + expression->sql + ")";
  const Value& plain = std::get<field_default::Value>(value).value;
  const FieldKind kind = field_kind(type);
  if (plain.kind() == ValueKind::text && (kind == FieldKind::text || kind == FieldKind::memo) &&
      is_blank(plain.as_text())) {
    return std::string("NULL");
  }
  auto stored = convert_value(plain, type, display_name);
  if (!stored) return std::unexpected(value_error_to_core(stored.error()));
  auto literal = sql_literal(*stored);
  if (!literal) return std::unexpected(CoreError::invalid(std::string(nul_text_refusal)));
  return *literal;
}

velk::Expected<std::string, CoreError> default_clause_sql(const Connection& db, std::string_view field_ident,
                                                          const FieldDefault& value, const FieldType& type,
                                                          std::string_view display_name,
                                                          const std::optional<std::string>& stored_default) {
  if (const auto* expression = std::get_if<field_default::Expression>(&value)) {
    // Request text must never become DDL: only the column's own stored default passes, and the
    // clause written is that stored text, not the request's.
    if (!stored_default || trim(*stored_default) != expression->sql) {
      return std::unexpected(with_said(
          CoreError::invalid(fmt::format("'{}' can only keep the starting value it already has.", display_name)),
          said("default.expressionKept", {{"field", std::string(display_name)}})));
    }
    return std::string(trim(*stored_default));
  }
  if (auto problem = default_problem(value, type, display_name)) return std::unexpected(CoreError::invalid(*problem));
  auto sql = default_sql(value, type, display_name);
  if (!sql) return sql;
  if (auto test = type_check_sql(type, field_ident)) {
    auto passes =
        db.first_int64(fmt::format("SELECT {} FROM (SELECT {} AS {})", *test, *sql, quote_ident(field_ident)));
    if (!passes || *passes != std::optional<std::int64_t>(1)) {
      return std::unexpected(with_said(
          CoreError::invalid(fmt::format("'{}' cannot hold that, so it cannot start out as it either.", display_name)),
          said("default.cannotHold", {{"field", std::string(display_name)}})));
    }
  }
  return sql;
}

std::string stored_column_sql(const FieldDef& field, const std::optional<std::string>& default_clause) {
  std::string sql = quote_ident(field.ident) + " " + std::string(storage_type(field.field_type));
  if (field.required) sql += " NOT NULL";
  if (default_clause) sql += " DEFAULT " + *default_clause;
  if (field.unique) sql += " UNIQUE";
  return sql;
}

std::string generated_column_sql(const FieldDef& field, std::string_view formula_sql) {
  std::string sql = quote_ident(field.ident) + " " + std::string(storage_type(field.field_type)) +
                    " GENERATED ALWAYS AS (" + std::string(formula_sql) + ") VIRTUAL";
  if (field.unique) sql += " UNIQUE";
  return sql;
}

std::optional<FieldDefault> default_from_column_sql(std::string_view text, const FieldType& type) {
  const std::string_view d = trim(text);
  if (d.empty()) return std::nullopt;
  const std::string compare = comparison_text(d);
  if (compare == "null") return std::nullopt;
  if (compare == "current_date" || compare == "date('now','localtime')") return field_default::Today{};
  if (compare == "current_time" || compare == "current_timestamp" || compare == "time('now','localtime')" ||
      compare == "datetime('now','localtime')") {
    return field_default::Now{};
  }
  SqlValue column;
  if (d.size() >= 2 && d.front() == '\'' && d.back() == '\'') {
    std::string content;
    const std::string_view inner = d.substr(1, d.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      content.push_back(inner[i]);
      if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    column = std::move(content);
  } else if (auto whole = whole_number(d)) {
    column = *whole;
  } else if (auto real = real_number(d)) {
    column = *real;
  } else {
    return field_default::Expression{std::string(d)};
  }
  return field_default::Value{value_from_column(type, column)};
}

}  // namespace velk::core::schema
