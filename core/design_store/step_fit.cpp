// Checking a step, a test or a filter against a table's definition.
#include "core/design_store/step_fit.hpp"

#include "core/formula/compile_formula.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::design_store {

bool Decides::operator()(const std::string& formula) const {
  if (!scope) return false;
  auto compiled = compile_formula(*scope, formula);
  return compiled && compiled->kind.tag == FormulaTag::boolean;
}

bool Decides::compiles(const std::string& formula) const {
  return scope && compile_formula(*scope, formula).has_value();
}

Decides decides_in(const ChangeSettings& settings, const TableDef& def) {
  auto scope = settings.scope(def);
  if (!scope) return {};
  scope->reads_worked_out = true;
  return {std::move(*scope)};
}

Decides decides_alone(const TableDef& def) { return {FormulaScope{def, {}, true}}; }

bool step_fits(const Step& step, const TableDef& def, const Decides& decides) {
  const auto field_there = [&](const std::string& ident, bool typed_into) {
    if (ident.starts_with("_var_")) return true;
    const FieldDef* f = field_by_ident(def, ident);
    return f != nullptr && (!typed_into || !(f->calculated || f->summarises));
  };
  return std::visit(
      [&](const auto& kind) -> bool {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, step::SetField> || std::is_same_v<K, step::FillField>) {
          return field_there(kind.field, true) && decides.compiles(kind.formula);
        } else if constexpr (std::is_same_v<K, step::SortBy> || std::is_same_v<K, step::GoToField>) {
          return field_there(kind.field, false);
        } else if constexpr (std::is_same_v<K, step::OpenLink> || std::is_same_v<K, step::ShowMessage>) {
          return decides.compiles(kind.formula);
        } else if constexpr (std::is_same_v<K, step::OnlyIf>) {
          return decides(kind.when) && (!kind.variable_step || step_fits(*kind.variable_step, def, decides));
        } else if constexpr (std::is_same_v<K, step::RunMacroIf>) {
          return decides(kind.when);
        } else {
          return true;
        }
      },
      step.kind());
}

}  // namespace velk::core::design_store
