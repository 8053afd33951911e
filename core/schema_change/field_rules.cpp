// Setting a field's rules.
#include "core/schema_change/field_rules.hpp"

#include <set>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/schema_change/default_on_list.hpp"
#include "core/schema_change/rebuild_table.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/rules/rule_sql.hpp"
#include "core/schema/rules/rule_words.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/text/text_lines.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_error.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {
namespace {

constexpr std::size_t most_rules = 8;
constexpr std::size_t breaking_examples = 5;

const ListFrom* list_from(const Rule& rule) {
  const auto* o = std::get_if<rule::OneOf>(&rule);
  return o != nullptr && o->from ? &*o->from : nullptr;
}

std::vector<Rule> checked_rules(const std::vector<Rule>& rules) {
  std::vector<Rule> out;
  for (const Rule& r : rules) {
    if (list_from(r) == nullptr) out.push_back(r);
  }
  return out;
}

// The list's table and fields must still be there, and a condition's value must fit its field.
velk::Expected<TableDef, CoreError> check_list_source(const Connection& db, const ListFrom& from,
                                                      const FieldDef& field) {
  auto list = load_table_def(db, from.table);
  if (!list) {
    return std::unexpected(
        refusal(fmt::format("The list for '{}' names a table that is not there. Choose its table again in Rules.",
                            field.display_name),
                said("rules.listTableGone", {{"field", field.display_name}})));
  }
  std::vector<std::string> named = {from.field};
  if (from.when) named.push_back(from.when->field);
  if (from.order_by) named.push_back(*from.order_by);
  for (const std::string& ident : named) {
    if (field_by_ident(*list, ident) == nullptr) {
      return std::unexpected(refusal(
          fmt::format("The list for '{}' names a field that '{}' does not have. Choose its fields again in Rules.",
                      field.display_name, list->display_name),
          said("rules.listFieldGone", {{"field", field.display_name}, {"table", list->display_name}})));
    }
  }
  if (from.when) {
    const FieldDef* when = field_by_ident(*list, from.when->field);
    if (auto fits = convert_value(from.when->value, when->field_type, when->display_name); !fits) {
      return std::unexpected(value_error_to_core(fits.error()));
    }
  }
  return *list;
}

// Stored records whose value is not on an only-these-values list kept in another table.
velk::Expected<void, CoreError> check_records_on_list(const Connection& db, const TableDef& def, const FieldDef& field,
                                                      const ListFrom& from, const TableDef& list) {
  const FieldDef* source = field_by_ident(list, from.field);
  std::string sql = fmt::format("SELECT DISTINCT {} FROM {}", quote_ident(from.field), quote_ident(from.table));
  if (from.when) sql += fmt::format(" WHERE {} = ?1", quote_ident(from.when->field));
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (from.when) {
    const FieldDef* when = field_by_ident(list, from.when->field);
    auto stored = convert_value(from.when->value, when->field_type, when->display_name);
    if (!stored) return std::unexpected(value_error_to_core(stored.error()));
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, SqlNull>) {
            stmt->bind(1, nullptr);
          } else if constexpr (std::is_same_v<V, SqlBlob>) {
            stmt->bind_blob(1, v.bytes);
          } else {
            stmt->bind(1, v);
          }
        },
        *stored);
  }
  std::set<std::string> offered;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (!stmt->column_is_null(0))
      offered.insert(value_text(value_from_column(source->field_type, stored_value(*stmt, 0))));
  }
  bool several = false;
  for (const Rule& r : field.rules) {
    if (const auto* o = std::get_if<rule::OneOf>(&r); o != nullptr && o->several) several = true;
  }
  auto records = db.prepare(fmt::format("SELECT \"_id\", {0} FROM {1} WHERE {0} IS NOT NULL ORDER BY \"_id\"",
                                        quote_ident(field.ident), quote_ident(def.ident)));
  if (!records) return std::unexpected(CoreError(records.error()));
  std::uint64_t breaking = 0;
  std::vector<SaidItem> items;
  while (true) {
    auto row = records->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const Value value = value_from_column(field.field_type, stored_value(*records, 1));
    const std::string text = value_text(value);
    bool ok = true;
    if (several && value.kind() == ValueKind::text) {
      for (const std::string& line : split_lines(text)) {
        if (!trim_white_space(line).empty() && !offered.contains(line)) ok = false;
      }
    } else {
      ok = offered.contains(text);
    }
    if (ok) continue;
    if (++breaking <= breaking_examples) items.push_back({std::to_string(records->column_int64(0)), std::nullopt});
  }
  if (breaking == 0) return {};
  if (auto more = list_more(breaking, items.size())) items.push_back(*more);
  const bool one = breaking == 1;
  std::string text = fmt::format(
      "{} {} in '{}' {} {} of '{}' that {} not in '{}': {} {}. Change {} first, or leave Only these values unticked.",
      breaking, one ? "record" : "records", def.display_name, one ? "holds" : "hold", one ? "a value" : "values",
      field.display_name, one ? "is" : "are", list.display_name, one ? "record" : "records", item_texts(items),
      one ? "it" : "those");
  Said message = said("rules.offTableList", {{"field", field.display_name},
                                             {"list", list.display_name},
                                             {"table", def.display_name},
                                             {"count", std::to_string(breaking)}});
  return std::unexpected(refusal(std::move(text), add_said_items(std::move(message), "ids", items)));
}

}  // namespace

std::vector<Rule> stored_rule_order(const std::vector<Rule>& rules) {
  std::vector<Rule> out = checked_rules(rules);
  for (const Rule& r : rules) {
    if (list_from(r) == nullptr) continue;
    Rule kept = r;
    std::get<rule::OneOf>(kept).values.clear();
    out.push_back(std::move(kept));
  }
  return out;
}

velk::Expected<void, CoreError> set_field_rules(const Database& database, std::string_view table,
                                                std::string_view ident, const std::vector<Rule>& given,
                                                const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const FieldDef* current = field_by_ident(*def, ident);
  if (current == nullptr) return std::unexpected(no_such_field(ident, table));
  if (given.size() > most_rules) {
    return std::unexpected(
        refusal(fmt::format("a field can carry {} rules, and this has {}", most_rules, given.size()),
                said("rules.tooMany", {{"max", std::to_string(most_rules)}, {"count", std::to_string(given.size())}})));
  }
  if (current->calculated) {
    return std::unexpected(refusal(fmt::format("'{}' is worked out from other fields, so there is nothing to check: "
                                               "change the formula instead.",
                                               current->display_name),
                                   said("rules.onFormula", {{"field", current->display_name}})));
  }
  for (const Rule& r : given) {
    if (auto ok = check_rule(r, *current); !ok) return ok;
  }
  const std::vector<Rule> rules = stored_rule_order(given);
  FieldDef field = *current;
  field.rules = rules;
  std::vector<std::pair<const ListFrom*, TableDef>> lists;
  for (const Rule& r : rules) {
    if (const ListFrom* from = list_from(r)) {
      auto list = check_list_source(db, *from, field);
      if (!list) return std::unexpected(list.error());
      lists.emplace_back(from, std::move(*list));
    }
  }
  auto source = read_source_name(db, table);
  if (!source) return std::unexpected(source.error());
  TableDef scope = *def;
  std::erase_if(scope.fields, [](const FieldDef& f) { return f.calculated; });
  std::size_t list_index = 0;
  for (const Rule& r : rules) {
    if (list_from(r) != nullptr) {
      const auto& [from, list] = lists[list_index++];
      if (from->only) {
        if (auto ok = check_records_on_list(db, *def, field, *from, list); !ok) return ok;
      }
      continue;
    }
    auto test = rule_test_sql(r, field, scope, settings.compile);
    if (!test) return std::unexpected(test.error());
    auto broken = db.first_int64(fmt::format("SELECT count(*) FROM {} WHERE NOT ({})", *source, *test));
    if (!broken) return std::unexpected(CoreError(broken.error()));
    const std::int64_t k = broken->value_or(0);
    if (k > 0) {
      const std::string wording = rule_wording(r, field);
      return std::unexpected(conflict_refusal(
          fmt::format("{} record(s) in '{}' already break that rule: {}. Sort those out first, and then the file "
                      "can hold it.",
                      k, def->display_name, wording),
          add_said_part(said("rules.broken", {{"count", std::to_string(k)}, {"table", def->display_name}}), "rule",
                        wording, rule_said(r, field))));
    }
  }
  if (auto ok = check_default_on_list(db, field); !ok) return ok;
  if (rules == current->rules) return {};
  TableDef next = *def;
  for (FieldDef& f : next.fields) {
    if (f.ident == ident) f.rules = rules;
  }
  const auto store = [&](ChangeRun& run) -> velk::Expected<void, CoreError> {
    if (auto done = run.run("UPDATE _sys_field_meta SET rules = ?3\n                 WHERE table_ident = ?1 AND "
                            "field_ident = ?2",
                            std::string(table), std::string(ident), rules_to_json(rules));
        !done) {
      return done;
    }
    return rebuild_view(db, table, settings.compile);
  };
  if (checked_rules(rules) != checked_rules(current->rules)) return rebuild_change(database, next, settings, {}, store);
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = store(*run); !done) return done;
  return run->commit();
}

}  // namespace velk::core::schema_change
