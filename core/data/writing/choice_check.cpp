// Reading a table-kept choice list and checking values against it.
#include "core/data/writing/choice_check.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/text_lines.hpp"
#include "core/value/convert/value_text.hpp"
#include "core/schema/sql/stored_value.hpp"

namespace velk::core::data {
namespace {

std::string entry_key(const SqlValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, SqlNull>) {
          return "n";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return "i" + std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          const double d = x == 0.0 ? 0.0 : x;  // negative zero counts as zero
          return "r" + std::to_string(std::bit_cast<std::uint64_t>(d));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return "t" + x;
        } else {
          return "b" + std::string(x.bytes.begin(), x.bytes.end());
        }
      },
      v);
}

std::optional<std::string> spelling_of(const ChoiceSet& set, const std::string& text) {
  auto it = set.spellings.find(fold_text(text));
  if (it == set.spellings.end()) return std::nullopt;
  return it->second;
}

std::optional<std::size_t> position_of(const ChoiceSet& set, const std::string& text) {
  const std::string look = spelling_of(set, text).value_or(text);
  auto it = set.entries.find("t" + look);
  if (it == set.entries.end()) return std::nullopt;
  return it->second;
}

bool same_stored(const SqlValue& a, const SqlValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* r = std::get_if<double>(&a)) return *r == std::get<double>(b);
  return a == b;
}

CoreError not_on_list(const ListCheck& check, const std::string& shown) {
  return refusal(
      fmt::format("'{}' is not on the list for '{}', which is kept in '{}'. Choose a value from the "
                  "list, or add it to '{}' first.",
                  shown, check.field.display_name, check.list_name, check.list_name),
      said("rule.notOnTableList", {{"value", shown}, {"field", check.field.display_name}, {"list", check.list_name}}));
}

}  // namespace

const rule::OneOf* table_list_rule(const FieldDef& field) {
  for (const Rule& r : field.rules) {
    if (const auto* o = std::get_if<rule::OneOf>(&r); o != nullptr && o->from) return o;
  }
  return nullptr;
}

velk::Expected<std::optional<std::vector<Value>>, CoreError> read_list_choices(const Connection& db,
                                                                               const ListFrom& from,
                                                                               const ChoiceReach& reach) {
  auto def = load_table_def(db, from.table);
  if (!def) return std::optional<std::vector<Value>>();
  auto field =
      std::find_if(def->fields.begin(), def->fields.end(), [&](const FieldDef& f) { return f.ident == from.field; });
  if (field == def->fields.end()) return std::optional<std::vector<Value>>();
  std::string sql = fmt::format("SELECT {} FROM {} WHERE {} IS NOT NULL", quote_ident(from.field),
                                quote_ident(from.table), quote_ident(from.field));
  std::optional<SqlValue> when_value;
  if (from.when) {
    auto when_field = std::find_if(def->fields.begin(), def->fields.end(),
                                   [&](const FieldDef& f) { return f.ident == from.when->field; });
    if (when_field == def->fields.end()) return std::optional<std::vector<Value>>();
    auto converted = convert_value(from.when->value, when_field->field_type, when_field->display_name);
    if (!converted) return std::optional<std::vector<Value>>();
    when_value = *converted;
    sql += fmt::format(" AND {} IS ?1", quote_ident(from.when->field));
  }
  if (reach.row_filter) sql += fmt::format(" AND ({})", *reach.row_filter);
  sql += fmt::format(" ORDER BY {}, {}", quote_ident(from.order_by.value_or(from.field)), quote_ident("_id"));
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (when_value) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, SqlNull>) {
            stmt->bind(1, nullptr);
          } else if constexpr (std::is_same_v<T, SqlBlob>) {
            stmt->bind_blob(1, x.bytes);
          } else {
            stmt->bind(1, x);
          }
        },
        *when_value);
  }
  std::vector<Value> values;
  std::unordered_map<std::string, bool> seen;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    SqlValue v = stored_value(*stmt, 0);
    if (seen.emplace(entry_key(v), true).second) values.push_back(value_from_column(field->field_type, v));
    if (reach.limit != 0 && values.size() >= reach.limit) break;
  }
  return std::optional<std::vector<Value>>(std::move(values));
}

ChoiceSet build_choice_set(const std::vector<Value>& values, const FieldDef& field) {
  ChoiceSet set;
  for (const Value& v : values) {
    auto stored = convert_value(v, field.field_type, field.display_name);
    if (!stored || std::holds_alternative<SqlNull>(*stored)) continue;
    if (const auto* t = std::get_if<std::string>(&*stored)) set.spellings.emplace(fold_text(*t), *t);
    set.entries.emplace(entry_key(*stored), set.entries.size());
  }
  return set;
}

bool on_choice_list(const ChoiceSet& set, const SqlValue& value) {
  if (std::holds_alternative<SqlNull>(value)) return false;
  if (set.entries.contains(entry_key(value))) return true;
  if (const auto* t = std::get_if<std::string>(&value)) return set.spellings.contains(fold_text(*t));
  return false;
}

velk::Expected<SqlValue, CoreError> check_choice_value(const ListCheck& check, SqlValue value,
                                                       const std::optional<SqlValue>& stored) {
  if (std::holds_alternative<SqlNull>(value)) return value;
  if (!check.several) {
    if (const auto* t = std::get_if<std::string>(&value); t != nullptr && check.only) {
      if (auto spelled = spelling_of(check.set, *t)) return SqlValue(std::move(*spelled));
    }
    if (!check.only || on_choice_list(check.set, value) || (stored && same_stored(*stored, value))) return value;
    return std::unexpected(not_on_list(check, value_text(value_from_column(check.field.field_type, value))));
  }
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return value;
  const std::vector<std::string> lines = split_lines(*text);
  std::vector<std::string> before;
  if (stored) {
    if (const auto* s = std::get_if<std::string>(&*stored)) before = split_lines(*s);
  }
  std::vector<std::pair<std::size_t, std::string>> found;
  std::vector<std::string> others;
  for (const std::string& line : lines) {
    if (auto pos = position_of(check.set, line)) {
      found.emplace_back(*pos, line);
      continue;
    }
    if (check.only && std::find(before.begin(), before.end(), line) == before.end()) {
      return std::unexpected(not_on_list(check, line));
    }
    others.push_back(line);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> taken;
  auto take = [&](const std::string& line) {
    if (std::find(taken.begin(), taken.end(), line) == taken.end()) taken.push_back(line);
  };
  for (const auto& f : found) take(f.second);
  for (const std::string& o : others) take(o);
  std::string out;
  for (std::size_t i = 0; i < taken.size(); ++i) out += (i > 0 ? "\n" : "") + taken[i];
  return SqlValue(std::move(out));
}

}  // namespace velk::core::data
