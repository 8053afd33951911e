// Finding the formulas and rules that a change of one field breaks.
#include "core/schema_change/formula_uses.hpp"

#include <fmt/format.h>

#include "core/formula/compile_formula.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {

TableDef table_without_worked_out(const TableDef& table) {
  TableDef copy = table;
  std::erase_if(copy.fields, [](const FieldDef& f) { return f.calculated; });
  return copy;
}

velk::Expected<std::vector<ChangeUse>, CoreError> broken_formulas_and_rules(const ChangeSettings& settings,
                                                                            const TableDef& current,
                                                                            const TableDef& changed,
                                                                            std::string_view field) {
  auto before = settings.scope(table_without_worked_out(current));
  if (!before) return std::unexpected(before.error());
  auto after = settings.scope(table_without_worked_out(changed));
  if (!after) return std::unexpected(after.error());
  const auto breaks = [&](const std::string& formula) {
    return compile_formula(*before, formula).has_value() && !compile_formula(*after, formula).has_value();
  };
  std::vector<ChangeUse> uses;
  for (const FieldDef& other : current.fields) {
    if (other.ident == field) continue;
    if (other.formula && breaks(*other.formula)) {
      uses.push_back({fmt::format("the formula of '{}'", other.display_name),
                      said("change.use.formula", {{"field", other.display_name}})});
    }
    for (const Rule& rule : other.rules) {
      const auto* test = std::get_if<rule::MustBeTrue>(&rule);
      if (test == nullptr || !breaks(test->formula)) continue;
      uses.push_back({fmt::format("a rule on '{}'", other.display_name),
                      said("change.use.rule", {{"field", other.display_name}})});
      break;
    }
  }
  return uses;
}

}  // namespace velk::core::schema_change
