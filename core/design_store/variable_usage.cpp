// What uses a variable, and rewriting the designs that name it.
#include "core/design_store/variable_usage.hpp"

#include <algorithm>

#include "core/db/sqlite/text_collation.hpp"
#include "core/design/forms_of_table.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/formula/rename_in_formula.hpp"
#include "core/macro/macros_of_table.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/variable/read_variables.hpp"
#include "core/design_store/id_definitions.hpp"
#include "core/variable/variable_steps.hpp"
#include "core/variable/variables_with.hpp"

namespace velk::core::design_store {
namespace {

constexpr std::string_view note = "needs Velkora 1.7.4";

bool steps_use(const std::vector<Step>& steps, const TableDef& with, std::span<const Variable> variables,
               std::string_view ident) {
  for (const Step& step : steps) {
    const auto uses = variables_in_step(step, with, variables);
    if (std::find(uses.begin(), uses.end(), ident) != uses.end()) return true;
  }
  return false;
}

// Unicode lower-case forms compared byte by byte; equal forms keep their order.
void sort_names_by_lower_text(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return lower_text(a) < lower_text(b); });
}

constexpr std::string_view form_rows =
    "SELECT id, definition FROM _sys_forms\n"
    "             WHERE ?1 IS NULL OR table_ident = ?1";
constexpr std::string_view macro_rows =
    "SELECT id, definition FROM _sys_macros\n"
    "             WHERE ?1 IS NULL OR table_ident = ?1";

velk::Expected<void, CoreError> write_row(const Connection& db, std::string_view sql, std::int64_t id,
                                          const std::string& text) {
  auto done = db.run(sql, id, text);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

struct RenameContext {
  TableDef old_view;
  std::string table;
  const Variable& stored;
  const Variable& saved;
  TableDef new_view;
  std::vector<Variable> new_variables;
};

std::string* formula_to_rename(Step& step) {
  if (auto* s = step.as<step::SetField>()) return &s->formula;
  if (auto* s = step.as<step::FillField>()) return &s->formula;
  if (auto* s = step.as<step::OpenLink>()) return &s->formula;
  if (auto* s = step.as<step::ShowMessage>()) return &s->formula;
  if (auto* s = step.as<step::OnlyIf>()) return &s->when;
  if (auto* s = step.as<step::RunMacroIf>()) return &s->when;
  return nullptr;
}

bool rewrite_step_formulas(const RenameContext& context, std::vector<Step>& steps) {
  const FormulaScope scope{context.old_view, {}, true};
  bool changed = false;
  for (Step& step : steps) {
    std::string* formula = formula_to_rename(innermost_step(step));
    if (formula == nullptr) continue;
    auto renamed = rename_in_formula(*formula, scope, context.table, context.stored.ident, context.saved.name);
    if (!renamed) continue;
    *formula = std::move(*renamed);
    changed = true;
  }
  if (changed) wrap_variable_steps(steps, context.new_view, context.new_variables);
  return changed;
}

}  // namespace

std::string variable_box_text(std::string_view name) {
  return std::string(name) + " (a variable: " + std::string(note) + ")";
}

std::string variable_criterion_text(std::string_view name) {
  return "(the variable \u201c" + std::string(name) + "\u201d: " + std::string(note) + ")";
}

velk::Expected<VariableUsage, CoreError> variable_usage(const Connection& db, std::string_view table,
                                                        std::string_view ident) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  auto variables = read_variables(db, table);
  if (!variables) return std::unexpected(variables.error());
  const TableDef with = table_with_variables(*def, *variables);
  VariableUsage usage;
  auto forms = forms_of_table(db, table);
  if (!forms) return std::unexpected(forms.error());
  for (const SavedForm& saved : *forms) {
    bool shows = false;
    for (const Item& item : saved.form.items) {
      if (const auto* text = std::get_if<item::Text>(&item)) {
        shows = shows || (text->variable && text->variable->ident == ident);
      } else if (const auto* button = std::get_if<item::Button>(&item)) {
        if (steps_use(button->steps, with, *variables, ident))
          usage.buttons.push_back({saved.form.name, button->label});
      }
    }
    if (shows) usage.forms.push_back(saved.form.name);
  }
  sort_names_by_lower_text(usage.forms);
  auto macros = macros_of_table(db, table);
  if (!macros) return std::unexpected(macros.error());
  for (const SavedMacro& saved : *macros) {
    if (steps_use(saved.macro.steps, with, *variables, ident)) usage.macros.push_back(saved.macro.name);
  }
  sort_names_by_lower_text(usage.macros);
  auto finds = stored_finds(db, table);
  if (!finds) return std::unexpected(finds.error());
  for (const auto& saved : *finds) {
    const bool compares =
        std::any_of(saved.design.requests.begin(), saved.design.requests.end(), [&](const FindRequest& r) {
          return std::any_of(r.criteria.begin(), r.criteria.end(),
                             [&](const Criterion& c) { return c.variable && *c.variable == ident; });
        });
    if (compares) usage.finds.push_back(saved.name);
  }
  return usage;
}

velk::Expected<void, CoreError> rename_variable_in_designs(const Connection& db, std::string_view table,
                                                           const TableDef& def, std::span<const Variable> variables,
                                                           const Variable& stored, const Variable& saved) {
  std::vector<Variable> renamed = variables_with(variables, saved);
  const RenameContext context{table_with_variables(def, variables),
                              std::string(table),
                              stored,
                              saved,
                              table_with_variables(def, renamed),
                              renamed};
  auto forms = id_definition_rows(db, form_rows, table);
  if (!forms) return std::unexpected(forms.error());
  for (const auto& [id, text] : *forms) {
    auto form = json::from_text<Form>(text);
    if (!form) continue;
    bool changed = false;
    for (Item& item : form->items) {
      if (auto* box = std::get_if<item::Text>(&item); box && box->variable && box->variable->ident == stored.ident) {
        box->text = variable_box_text(saved.name);
        changed = true;
      } else if (auto* button = std::get_if<item::Button>(&item)) {
        changed = rewrite_step_formulas(context, button->steps) || changed;
      }
    }
    if (!changed) continue;
    if (auto done = write_row(db, "UPDATE _sys_forms SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
                              id, json::to_text(*form));
        !done) {
      return done;
    }
  }
  auto macros = id_definition_rows(db, macro_rows, table);
  if (!macros) return std::unexpected(macros.error());
  for (const auto& [id, text] : *macros) {
    auto macro = json::from_text<Macro>(text);
    if (!macro || !rewrite_step_formulas(context, macro->steps)) continue;
    if (auto done = write_row(db, "UPDATE _sys_macros SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
                              id, json::to_text(*macro));
        !done) {
      return done;
    }
  }
  auto finds = id_definition_rows(db, "SELECT id, definition FROM _sys_finds WHERE table_ident = ?1", table);
  if (!finds) return std::unexpected(finds.error());
  for (const auto& [id, text] : *finds) {
    auto find = json::from_text<Find>(text);
    if (!find) continue;
    bool changed = false;
    for (FindRequest& request : find->requests) {
      for (Criterion& criterion : request.criteria) {
        if (!criterion.variable || *criterion.variable != stored.ident) continue;
        criterion.test = test::Is{Value::text(variable_criterion_text(saved.name))};
        changed = true;
      }
    }
    if (!changed) continue;
    if (auto done = write_row(db, "UPDATE _sys_finds SET definition = ?2 WHERE id = ?1", id, json::to_text(*find));
        !done) {
      return done;
    }
  }
  return {};
}

velk::Expected<std::uint64_t, CoreError> remove_variable_boxes(const Connection& db, std::string_view table,
                                                               std::string_view ident) {
  auto forms = id_definition_rows(db, form_rows, table);
  if (!forms) return std::unexpected(forms.error());
  std::uint64_t count = 0;
  for (const auto& [id, text] : *forms) {
    auto form = json::from_text<Form>(text);
    if (!form) continue;
    const auto before = form->items.size();
    std::erase_if(form->items, [&](const Item& item) {
      const auto* box = std::get_if<item::Text>(&item);
      return box != nullptr && box->variable && box->variable->ident == ident;
    });
    if (form->items.size() == before) continue;
    if (auto done = write_row(db, "UPDATE _sys_forms SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
                              id, json::to_text(*form));
        !done) {
      return std::unexpected(done.error());
    }
    ++count;
  }
  return count;
}

}  // namespace velk::core::design_store
