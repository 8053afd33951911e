// The SQL tests of a field's rules.
#include "core/schema/rules/rule_sql.hpp"

#include <memory>

#include <fmt/format.h>

#include "core/db/system_tables/field_meta.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/sql/column_sql.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::schema {
velk::Expected<std::string, CoreError> rule_test_sql(const Rule& rule, const FieldDef& field, const TableDef& scope,
                                                     const FormulaCompiler& compile) {
  const std::string q = quote_ident(field.ident);
  const std::string& name = field.display_name;
  if (const auto* between = std::get_if<rule::Between>(&rule)) {
    if (field_kind(field.field_type) == FieldKind::boolean) {
      return std::unexpected(refusal(fmt::format("'{}' is a yes-or-no field, so it has no range.", name),
                                     said("rules.yesNoRange", {{"field", name}})));
    }
    std::vector<std::string> conditions;
    for (const auto& [bound, op] : {std::pair{&between->from, ">="}, std::pair{&between->to, "<="}}) {
      if (!*bound || (*bound)->is_null()) continue;
      auto literal = rule_literals(std::span(&**bound, 1), field.field_type, name);
      if (!literal) return std::unexpected(literal.error());
      conditions.push_back(fmt::format("{} {} {}", q, op, literal->front()));
    }
    if (conditions.empty()) {
      return std::unexpected(refusal(fmt::format("a range for '{}' needs a bottom, a top, or both.", name),
                                     said("rules.rangeNeedsEnd", {{"field", name}})));
    }
    return fmt::format("{} IS NULL OR ({})", q, fmt::join(conditions, " AND "));
  }
  if (const auto* must = std::get_if<rule::MustBeTrue>(&rule)) {
    // A formula that does not compile is refused in its own words and with its own message key.
    auto compiled = compile(scope, must->formula);
    if (!compiled) return std::unexpected(compiled.error());
    if (field_kind(compiled->field_type) != FieldKind::boolean) {
      const std::string kind(type_words(compiled->field_type));
      return std::unexpected(
          refusal(fmt::format("a rule has to be a yes-or-no test, and this works out to {}. Try something like {} > 0.",
                              kind, name),
                  said("rules.notYesNo", {{"field", name}, {"kind", kind}})));
    }
    return fmt::format("({}) IS NOT 0", compiled->sql);
  }
  const auto& one_of = std::get<rule::OneOf>(rule);
  if (one_of.from) return std::string("1");
  if (one_of.values.empty()) {
    return std::unexpected(refusal(fmt::format("a list for '{}' needs something in it.", name),
                                   said("rules.listEmpty", {{"field", name}})));
  }
  auto found = rule_literals(one_of.values, field.field_type, name);
  if (!found) return std::unexpected(found.error());
  const std::vector<std::string>& literals = *found;
  if (!one_of.several) return fmt::format("{0} IS NULL OR {0} IN ({1})", q, fmt::join(literals, ", "));
  const std::string n = "char(10)";
  std::string text = fmt::format("{0} || replace({1}, {0}, {0} || {0}) || {0}", n, q);
  for (const std::string& literal : literals)
    text = fmt::format("replace({0}, {1} || {2} || {1}, '')", text, n, literal);
  return fmt::format("{} IS NULL OR {} = ''", q, text);
}

velk::Expected<std::vector<std::string>, CoreError> rule_constraints_sql(std::string_view table_ident,
                                                                         const FieldDef& field, const TableDef& scope,
                                                                         const FormulaCompiler& compile) {
  // vector<bool> has no contiguous storage for the span the shared routine takes.
  const std::size_t count = field.rules.size();
  auto fixed = std::make_unique<bool[]>(count);
  for (std::size_t n = 0; n < count; ++n) {
    const auto* one_of = std::get_if<rule::OneOf>(&field.rules[n]);
    fixed[n] = one_of == nullptr || !one_of->from;
  }
  return column_constraints_sql(
      table_ident, field.ident, std::span<const bool>(fixed.get(), count),
      [&](std::size_t position) { return rule_test_sql(field.rules[position], field, scope, compile); });
}

}  // namespace velk::core::schema
