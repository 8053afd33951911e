// Finding the rules that read a hidden field, and keeping their verdicts from the writer.
#include "core/data/writing/rules_in_sight.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/data/writing/row_checks.hpp"
#include "core/db/system_tables/field_meta.hpp"
#include "core/formula/formula_references.hpp"
#include "core/formula/tokenize.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::data {
namespace {

// The table's fields a formula names; none when it cannot be read.
std::optional<std::set<std::string>> fields_a_rule_names(const FormulaScope& scope, std::string_view formula) {
  auto tokens = formula::tokenize_formula(formula);
  if (!tokens) return std::nullopt;
  std::set<std::string> out;
  for (const formula::FormulaRef& ref : formula::formula_references(*tokens, scope)) {
    if (ref.table == scope.table.ident) out.insert(ref.field);
  }
  return out;
}

}  // namespace

std::vector<RuleOverHidden> rules_over_hidden(const TableDef& full, const std::set<std::string>& hidden) {
  std::vector<RuleOverHidden> out;
  if (hidden.empty()) return out;
  const FormulaScope scope{full, {}, true};
  std::set<std::string> every;
  for (const FieldDef& f : full.fields) every.insert(f.ident);
  for (const FieldDef& field : full.fields) {
    for (std::size_t n = 0; n < field.rules.size(); ++n) {
      const auto* must = std::get_if<rule::MustBeTrue>(&field.rules[n]);
      if (must == nullptr) continue;
      std::set<std::string> reads = fields_a_rule_names(scope, must->formula).value_or(every);
      // A worked-out field is checked again whenever a field it is worked out from changes.
      for (const std::string& name : std::set<std::string>(reads)) {
        const FieldDef* f = field_by_ident(full, name);
        if (f == nullptr || !f->formula) continue;
        const std::set<std::string> inner = fields_a_rule_names(scope, *f->formula).value_or(every);
        reads.insert(inner.begin(), inner.end());
      }
      if (std::ranges::none_of(reads, [&](const std::string& r) { return hidden.contains(r); })) continue;
      out.push_back(RuleOverHidden{field.ident, n, std::move(reads)});
    }
  }
  return out;
}

velk::Expected<void, CoreError> check_change_in_rule_sight(const std::vector<RuleOverHidden>& rules,
                                                           const TableDef& visible, const FieldValues& values) {
  for (const auto& [key, value] : values) {
    for (const RuleOverHidden& rule : rules) {
      if (!rule.reads.contains(key)) continue;
      // A name the writer does not see is left to the typing, which answers it as a field the
      // table lacks: told here, it would say the hidden field is there and held to a rule.
      const FieldDef* shown = field_by_ident(visible, key);
      if (shown == nullptr) break;
      const std::string& name = shown->display_name;
      return std::unexpected(refusal(
          fmt::format("'{}' is held to a rule that reads fields your role does not show, so your role cannot change it",
                      name),
          said("sight.ruleReadsHidden", {{"field", name}})));
    }
  }
  return {};
}

CoreError explain_in_sight(const TableDef& visible, const std::vector<RuleOverHidden>& rules, CoreError error) {
  if (const auto* failure = error.as<errors::Sqlite>(); failure != nullptr && !rules.empty()) {
    constexpr std::string_view check = "CHECK constraint failed: ";
    const std::string_view text = failure->error.message;
    if (text.starts_with(check)) {
      const std::string_view name = trim_white_space(text.substr(check.size()));
      for (const RuleOverHidden& rule : rules) {
        if (name != constraint_name(visible.ident, rule.field, rule.position)) continue;
        return refusal(fmt::format("a rule of '{}' that reads fields your role does not show refuses this record",
                                   visible.display_name),
                       said("sight.ruleRefusesHidden", {{"table", visible.display_name}}));
      }
    }
  }
  return explain_constraint_failure(visible, std::move(error));
}

}  // namespace velk::core::data
