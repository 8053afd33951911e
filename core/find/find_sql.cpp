// Turning finds into SQL conditions whose values are all bound, never written into the text.
#include "core/find/find_sql.hpp"

#include <fmt/format.h>

#include <type_traits>
#include <utility>

#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/convert/value_error.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::find {
namespace {

bool is_text_type(const FieldType& type) {
  FieldKind kind = field_kind(type);
  return kind == FieldKind::text || kind == FieldKind::memo;
}

std::string_view trim_space(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

std::string join(const std::vector<std::string>& parts, std::string_view glue) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += glue;
    out += parts[i];
  }
  return out;
}

// The field a criterion names, with its quoted column; "_id" is always known.
struct Resolved {
  std::string column;
  std::string display_name;
  FieldType type;
  const FieldDef* field = nullptr;  // none for "_id"
};

velk::Expected<Resolved, CoreError> resolve_field(const TableDef& table, std::string_view ident) {
  if (ident == "_id") return Resolved{quote_ident("_id"), "Record number", FieldType{field_type::Integer{}}, nullptr};
  const FieldDef* field = field_by_ident(table, ident);
  if (field == nullptr) return std::unexpected(no_such_field(ident, table.display_name));
  return Resolved{quote_ident(field->ident), field->display_name, field->field_type, field};
}

// The values of the field's first one_of rule that holds several entries one per line from its own list.
const std::vector<Value>* several_choices(const FieldDef* field) {
  if (field == nullptr) return nullptr;
  for (const Rule& rule : field->rules) {
    const auto* one_of = std::get_if<rule::OneOf>(&rule);
    if (one_of != nullptr && one_of->several && !one_of->from) return &one_of->values;
  }
  return nullptr;
}

velk::Expected<std::string, CoreError> compare(const Resolved& f, bool text, std::string_view op, const Value& value,
                                               std::vector<SqlValue>& params) {
  auto n = push_param(value, f.type, f.display_name, params);
  if (!n) return std::unexpected(std::move(n.error()));
  if (text) return fmt::format("{} COLLATE velk_text {} ?{}", f.column, op, *n);
  return fmt::format("{} {} ?{}", f.column, op, *n);
}

std::string contains_several(const Resolved& f, bool text, std::string_view searched, std::vector<SqlValue>& params) {
  const std::vector<Value>* choices = several_choices(f.field);
  std::string_view trimmed = trim_space(searched);
  if (choices != nullptr) {
    std::string folded = fold_text(trimmed);
    for (const Value& choice : *choices) {
      if (fold_text(value_text(choice)) != folded) continue;
      std::string lines = fold_if_text(fmt::format("char(10) || {} || char(10)", f.column), text);
      return like_condition(lines, text, params, "%\n" + escape_like(trimmed) + "\n%");
    }
  }
  return like_condition(fold_if_text(f.column, text), text, params, "%" + escape_like(searched) + "%");
}

std::string wrap_joined(const std::vector<std::string>& parts, std::string_view glue) {
  if (parts.size() == 1) return parts.front();
  return "(" + join(parts, glue) + ")";
}

}  // namespace

CoreError find_sent_error() {
  return refusal(
      "This find compares a field with a variable. Only each person's own screen knows a variable's value, so the "
      "computer that holds the file can't work this find out. Run the find from Browse instead.",
      said("variable.findSent"));
}

std::string fold_if_text(std::string_view expression, bool text) {
  if (text) return fmt::format("velk_fold({})", expression);
  return std::string(expression);
}

velk::Expected<std::size_t, CoreError> push_param(const Value& value, const FieldType& type,
                                                  std::string_view display_name, std::vector<SqlValue>& params) {
  auto stored = convert_value(value, type, display_name);
  if (!stored) return std::unexpected(value_error_to_core(stored.error()));
  params.push_back(std::move(*stored));
  return params.size();
}

std::string empty_condition(std::string_view column, const FieldType& type) {
  if (is_text_type(type)) return fmt::format("({} IS NULL OR trim({}) = '')", column, column);
  return fmt::format("{} IS NULL", column);
}

std::string not_empty_condition(std::string_view column, const FieldType& type) {
  if (is_text_type(type)) return fmt::format("({} IS NOT NULL AND trim({}) <> '')", column, column);
  return fmt::format("{} IS NOT NULL", column);
}

std::string escape_like(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string wildcards_to_like(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '*') {
      out += '%';
    } else if (c == '?') {
      out += '_';
    } else {
      if (c == '%' || c == '_' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

std::string like_condition(std::string_view expression, bool text, std::vector<SqlValue>& params,
                           std::string_view pattern) {
  params.emplace_back(text ? fold_text(pattern) : std::string(pattern));
  return fmt::format("{} LIKE ?{} ESCAPE '\\'", expression, params.size());
}

velk::Expected<std::string, CoreError> criterion_to_sql(const Criterion& criterion, const TableDef& table,
                                                        std::vector<SqlValue>& params) {
  if (criterion.variable) return std::unexpected(find_sent_error());
  auto resolved = resolve_field(table, criterion.field);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const Resolved& f = *resolved;
  const std::string& c = f.column;
  const bool text = is_text_type(f.type);
  using R = velk::Expected<std::string, CoreError>;
  return std::visit(
      [&](const auto& t) -> R {
        using T = std::remove_cvref_t<decltype(t)>;
        if constexpr (std::is_same_v<T, test::Is>) {
          if (t.value.is_null()) return empty_condition(c, f.type);
          auto n = push_param(t.value, f.type, f.display_name, params);
          if (!n) return std::unexpected(std::move(n.error()));
          if (text) return fmt::format("velk_fold({}) = velk_fold(?{})", c, *n);
          return fmt::format("{} = ?{}", c, *n);
        } else if constexpr (std::is_same_v<T, test::IsNot>) {
          if (t.value.is_null()) return not_empty_condition(c, f.type);
          auto n = push_param(t.value, f.type, f.display_name, params);
          if (!n) return std::unexpected(std::move(n.error()));
          if (text) return fmt::format("({} IS NULL OR velk_fold({}) <> velk_fold(?{}))", c, c, *n);
          return fmt::format("({} IS NULL OR {} <> ?{})", c, c, *n);
        } else if constexpr (std::is_same_v<T, test::LessThan>) {
          return compare(f, text, "<", t.value, params);
        } else if constexpr (std::is_same_v<T, test::AtMost>) {
          return compare(f, text, "<=", t.value, params);
        } else if constexpr (std::is_same_v<T, test::MoreThan>) {
          return compare(f, text, ">", t.value, params);
        } else if constexpr (std::is_same_v<T, test::AtLeast>) {
          return compare(f, text, ">=", t.value, params);
        } else if constexpr (std::is_same_v<T, test::Between>) {
          auto from = push_param(t.from, f.type, f.display_name, params);
          if (!from) return std::unexpected(std::move(from.error()));
          auto to = push_param(t.to, f.type, f.display_name, params);
          if (!to) return std::unexpected(std::move(to.error()));
          if (text) return fmt::format("{} COLLATE velk_text BETWEEN ?{} AND ?{}", c, *from, *to);
          return fmt::format("{} BETWEEN ?{} AND ?{}", c, *from, *to);
        } else if constexpr (std::is_same_v<T, test::Contains>) {
          return contains_several(f, text, t.value, params);
        } else if constexpr (std::is_same_v<T, test::StartsWith>) {
          return like_condition(fold_if_text(c, text), text, params, escape_like(t.value) + "%");
        } else if constexpr (std::is_same_v<T, test::EndsWith>) {
          return like_condition(fold_if_text(c, text), text, params, "%" + escape_like(t.value));
        } else if constexpr (std::is_same_v<T, test::Matches>) {
          return like_condition(fold_if_text(c, text), text, params, wildcards_to_like(t.value));
        } else if constexpr (std::is_same_v<T, test::Empty>) {
          return empty_condition(c, f.type);
        } else {
          return not_empty_condition(c, f.type);
        }
      },
      criterion.test);
}

velk::Expected<FindSql, CoreError> find_to_sql(const Find& find, const TableDef& table, const JoinPlans& joins) {
  FindSql out;
  std::vector<std::string> normal;
  std::vector<std::string> omit;
  for (const FindRequest& request : find.requests) {
    std::vector<std::string> conditions;
    std::vector<std::string> vias;
    for (const Criterion& criterion : request.criteria) {
      if (criterion.via) {
        bool seen = false;
        for (const std::string& v : vias) seen = seen || v == *criterion.via;
        if (!seen) vias.push_back(*criterion.via);
        continue;
      }
      auto sql = criterion_to_sql(criterion, table, out.params);
      if (!sql) return std::unexpected(std::move(sql.error()));
      conditions.push_back(std::move(*sql));
    }
    for (const std::string& name : vias) {
      auto plan = joins.find(name);
      if (plan == joins.end()) {
        return std::unexpected(no_such_relationship_error(name));
      }
      const JoinPlan& p = plan->second;
      std::vector<std::string> inner;
      for (const std::string& column : p.related_columns) inner.push_back(column + " IS NOT NULL");
      for (const Criterion& criterion : request.criteria) {
        if (!criterion.via || *criterion.via != name) continue;
        auto sql = criterion_to_sql(criterion, p.related_table, out.params);
        if (!sql) return std::unexpected(std::move(sql.error()));
        inner.push_back(std::move(*sql));
      }
      if (p.related_filter) inner.push_back("(" + *p.related_filter + ")");
      conditions.push_back(fmt::format("ifnull(({}) IN (SELECT {} FROM {} WHERE {}), 0)", join(p.local_columns, ", "),
                                       join(p.related_columns, ", "), p.related_source, join(inner, " AND ")));
    }
    if (conditions.empty()) {
      if (!request.omit) normal.emplace_back("1");
      continue;
    }
    (request.omit ? omit : normal).push_back(wrap_joined(conditions, " AND "));
  }
  std::optional<std::string> normal_part;
  if (!normal.empty()) normal_part = wrap_joined(normal, " OR ");
  if (normal_part && *normal_part == "1") normal_part.reset();
  std::optional<std::string> omit_part;
  if (!omit.empty()) omit_part = fmt::format("NOT coalesce(({}), 0)", join(omit, " OR "));
  if (normal_part && omit_part) {
    out.condition = *normal_part + " AND " + *omit_part;
  } else if (normal_part) {
    out.condition = std::move(normal_part);
  } else if (omit_part) {
    out.condition = std::move(omit_part);
  }
  return out;
}

std::string order_by_piece(std::string_view column, const FieldType& type, bool descending, bool use_key,
                           std::uint64_t rows_reached) {
  std::string_view direction = descending ? "DESC" : "ASC";
  if (is_text_type(type)) {
    if (use_key || rows_reached > collation_reach) return fmt::format("velk_key({}) {}", column, direction);
    return fmt::format("{} COLLATE velk_text {}", column, direction);
  }
  return fmt::format("{} {}", column, direction);
}

std::string key_order_by_collation(std::string_view column, const FieldType& type, bool descending) {
  std::string_view direction = descending ? "DESC" : "ASC";
  if (!is_text_type(type)) return fmt::format("{} {}", column, direction);
  // typeof reads no text, so a text, the common case, is compared where it lies.
  return fmt::format("(CASE WHEN typeof({0}) = 'text' THEN {0} ELSE velk_key_text({0}) END) COLLATE velk_text {1}",
                     column, direction);
}

ScaledPair common_scale(std::string_view left, const FieldType& left_type, std::string_view right,
                        const FieldType& right_type) {
  ScaledPair out{std::string(left), std::string(right)};
  auto scale_of = [](const FieldType& type) -> std::optional<int> {
    switch (field_kind(type)) {
      case FieldKind::integer:
      case FieldKind::number: return 0;
      case FieldKind::decimal: return decimal_scale(type);
      default: return std::nullopt;
    }
  };
  std::optional<int> ls = scale_of(left_type);
  std::optional<int> rs = scale_of(right_type);
  if (!ls || !rs || *ls == *rs) return out;
  auto power = [](int digits) {
    std::string p = "1";
    p.append(static_cast<std::size_t>(digits), '0');
    return p;
  };
  if (*ls < *rs) {
    out.left = fmt::format("({} * {})", left, power(*rs - *ls));
  } else {
    out.right = fmt::format("({} * {})", right, power(*ls - *rs));
  }
  return out;
}

std::vector<FindRequest> list_when_find(const std::optional<ListWhen>& when) {
  if (!when) return {};
  return {FindRequest{{Criterion{.field = when->field, .test = test::Is{when->value}}}, false}};
}

velk::Expected<FindSql, CoreError> list_when_to_sql(const std::optional<ListWhen>& when, const TableDef& table) {
  if (when && when->value.kind() == ValueKind::text) {
    const FieldDef* field = field_by_ident(table, when->field);
    if (field != nullptr && is_text_type(field->field_type)) {
      FindSql out;
      out.params.emplace_back(std::string(trim_space(when->value.as_text())));
      out.condition = fmt::format("velk_fold(trim({})) = velk_fold(?1)", quote_ident(field->ident));
      return out;
    }
  }
  Find find{list_when_find(when)};
  auto keepable = check_find_keepable(find);
  if (!keepable) return std::unexpected(std::move(keepable.error()));
  return find_to_sql(find, table, {});
}

velk::Expected<void, CoreError> check_find_keepable(const Find& find) {
  for (const FindRequest& request : find.requests) {
    for (const Criterion& criterion : request.criteria) {
      if (!criterion.via) continue;
      return std::unexpected(refusal(
          "a find that uses a box from a related table is worked out each time it runs, so it cannot be kept: not as "
          "a saved find, nor in a report or a worksheet",
          said("design.findThroughNotKept")));
    }
  }
  return {};
}

}  // namespace velk::core::find
