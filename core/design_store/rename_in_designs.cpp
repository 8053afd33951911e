// The formulas of other tables and of stored steps rewritten for a field's new name.
#include "core/design_store/rename_in_designs.hpp"

#include "core/design_store/stored_design.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::design_store {
namespace {

struct Rename {
  const TableDef& table;
  std::string_view field;
  std::string_view new_name;
  const FormulaRenamerAcross& rename;

  // Steps read the record's own fields only.
  velk::Expected<bool, CoreError> formula(std::string& text) const {
    auto next = rename(table, FormulaReach::own_table, text, table.ident, field, new_name);
    if (!next) return std::unexpected(next.error());
    if (*next == text) return false;
    text = std::move(*next);
    return true;
  }

  velk::Expected<bool, CoreError> step(Step& s) const {
    return std::visit(
        [&](auto& kind) -> velk::Expected<bool, CoreError> {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, step::OnlyIf>) {
            // An older desk's wrapper stands for the step it carries; its own test is left alone.
            if (kind.variable_step) return step(*kind.variable_step);
            return formula(kind.when);
          } else if constexpr (std::is_same_v<K, step::RunMacroIf>) {
            return formula(kind.when);
          } else if constexpr (requires { kind.formula; }) {
            return formula(kind.formula);
          } else {
            return false;
          }
        },
        s.kind());
  }

  velk::Expected<bool, CoreError> steps(std::vector<Step>& list) const {
    bool changed = false;
    for (Step& s : list) {
      auto done = step(s);
      if (!done) return done;
      changed |= *done;
    }
    return changed;
  }

  velk::Expected<bool, CoreError> buttons(Form& form) const {
    bool changed = false;
    for (Item& item : form.items) {
      auto* button = std::get_if<item::Button>(&item);
      if (button == nullptr) continue;
      auto done = steps(button->steps);
      if (!done) return done;
      changed |= *done;
    }
    return changed;
  }
};

velk::Expected<void, CoreError> rename_in_other_tables(ChangeRun& run, const Rename& r) {
  auto tables = table_summaries(run.db());
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& summary : *tables) {
    if (summary.ident == r.table.ident) continue;  // the table's own formulas are the rename's own work
    auto def = load_table_def(run.db(), summary.ident);
    if (!def) return std::unexpected(def.error());
    for (const FieldDef& f : def->fields) {
      if (!f.formula) continue;
      auto next = r.rename(*def, FormulaReach::related, *f.formula, r.table.ident, r.field, r.new_name);
      if (!next) return std::unexpected(next.error());
      if (*next == *f.formula) continue;
      if (auto done = run.run("UPDATE _sys_field_meta SET formula = ?3 WHERE table_ident = ?1 AND field_ident = ?2",
                              def->ident, f.ident, *next);
          !done) {
        return done;
      }
    }
  }
  return {};
}

}  // namespace

velk::Expected<void, CoreError> rename_field_in_designs(ChangeRun& run, const TableDef& before, std::string_view field,
                                                        std::string_view new_name) {
  const Rename r{before, field, new_name, run.settings().rename_across};
  if (auto done = rename_in_other_tables(run, r); !done) return done;
  auto forms = stored_forms(run.db());
  if (!forms) return std::unexpected(forms.error());
  for (auto& form : *forms) {
    if (form.table != before.ident) continue;
    auto changed = r.buttons(form.design);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) continue;
    if (auto done = store_design(run, DesignPlace::forms, form.id, design_text(form.design)); !done) return done;
  }
  auto reports = stored_reports(run.db());
  if (!reports) return std::unexpected(reports.error());
  for (auto& report : *reports) {
    auto* certificate = std::get_if<layout::Certificate>(&report.design.layout);
    if (report.design.table != before.ident || certificate == nullptr) continue;
    auto changed = r.buttons(certificate->form);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) continue;
    if (auto done = store_design(run, DesignPlace::reports, report.id, design_text(report.design)); !done) return done;
  }
  auto macros = stored_macros(run.db(), before.ident);
  if (!macros) return std::unexpected(macros.error());
  for (auto& macro : *macros) {
    auto changed = r.steps(macro.design.steps);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) continue;
    if (auto done = store_design(run, DesignPlace::macros, macro.id, design_text(macro.design)); !done) return done;
  }
  return {};
}

}  // namespace velk::core::design_store
