// Saving a macro.
#include "core/design_store/save_macro.hpp"

#include <fmt/format.h>

#include "core/design/form_macro_checks.hpp"
#include "core/design/forms_of_table.hpp"
#include "core/design_store/check_steps.hpp"
#include "core/design_store/macro_renames.hpp"
#include "core/design_check/step_checks.hpp"
#include "core/macro/macro_checks.hpp"
#include "core/macro/macros_of_table.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/read_variables.hpp"
#include "core/variable/variable_steps.hpp"

namespace velk::core::design_store {

bool same_macro_name(std::string_view a, std::string_view b) {
  return same_ignoring_ascii_case(trim_white_space(a), trim_white_space(b));
}

velk::Expected<Macro, CoreError> save_macro(const Connection& db, std::string_view table, const Macro& given,
                                            const std::optional<std::string>& rename_from) {
  // The definition's reading refuses a table that is not there.
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  Macro macro;
  macro.name = std::string(trim_white_space(given.name));
  if (macro.name.empty()) return refuse("a macro needs a name", said("design.macroNeedsName"));
  if (given.key) {
    const std::string key(trim_white_space(*given.key));
    if (!key.empty()) macro.key = key;
  }
  macro.steps = given.steps;
  unwrap_variable_steps(macro.steps);
  auto variables = read_variables(db, table);
  if (!variables) return std::unexpected(variables.error());
  const TableDef with = table_with_variables(*def, *variables);
  if (auto ok = check_steps_on_table(macro.name, macro.steps, with); !ok) return std::unexpected(ok.error());
  auto stored = macros_of_table(db, table);
  if (!stored) return std::unexpected(stored.error());

  std::optional<std::string> old_name;
  if (rename_from && !trim_white_space(*rename_from).empty()) {
    const std::string from(trim_white_space(*rename_from));
    for (const SavedMacro& s : *stored) {
      if (same_macro_name(s.macro.name, from)) {
        old_name = s.macro.name;
        break;
      }
    }
    if (!old_name) {
      return refuse(fmt::format("there is no macro called '{}' on '{}' to keep", from, def->display_name),
                    said("design.noMacroKept", {{"name", from}, {"table", def->display_name}}));
    }
  }
  const auto is_self = [&](const std::string& name) {
    return same_macro_name(name, macro.name) || (old_name && same_macro_name(name, *old_name));
  };
  for (const SavedMacro& s : *stored) {
    if (!same_macro_name(s.macro.name, macro.name) || (old_name && same_macro_name(s.macro.name, *old_name))) continue;
    return refuse(
        fmt::format("'{}' already has a macro called '{}' \u2014 choose another name", def->display_name, macro.name),
        said("design.macroTaken", {{"name", macro.name}, {"table", def->display_name}}));
  }
  // The key check reads the other macros' names and keys only, so their steps are not copied.
  std::vector<Macro> others;
  for (const SavedMacro& s : *stored) {
    if (!is_self(s.macro.name)) others.push_back(Macro{s.macro.name, {}, s.macro.key});
  }
  if (auto ok = check_macro_key(macro.name, macro.key, def->display_name, others); !ok)
    return std::unexpected(ok.error());

  TableMacros map;
  for (const SavedMacro& s : *stored) {
    if (!old_name || s.macro.name != *old_name) map.insert_or_assign(s.macro.name, s.macro.steps);
  }
  map.insert_or_assign(macro.name, macro.steps);
  if (old_name) {
    for (auto& [name, steps] : map) rename_macro_in_steps(steps, *old_name, macro.name);
  }
  if (auto chain = check_macro_chain(macro.name, map)) return std::unexpected(macro_chain_refusal(*chain));
  if (auto ok = check_steps(db, table, *def, macro.name, macro.steps, std::nullopt); !ok)
    return std::unexpected(ok.error());

  auto saved_forms = forms_of_table(db, table);
  if (!saved_forms) return std::unexpected(saved_forms.error());
  std::vector<Form> forms;
  for (SavedForm& s : *saved_forms) {
    forms.push_back(std::move(s.form));
    if (old_name) rename_macro_in_form(forms.back(), *old_name, macro.name);
  }
  for (const Form& form : forms) {
    if (auto ok = check_form_macro_repeats(form, map); !ok) return std::unexpected(ok.error());
    if (auto ok = check_form_macro_loops(form, map); !ok) return std::unexpected(ok.error());
    if (auto ok = check_form_macro_leaves(form, map); !ok) return std::unexpected(ok.error());
  }
  std::vector<StepList> lists = button_lists(forms);
  for (const auto& [name, steps] : map) lists.push_back({name, steps});
  if (auto ok = check_loops(lists, map); !ok) return std::unexpected(ok.error());
  if (auto ok = check_leaving_last(lists, map); !ok) return std::unexpected(ok.error());

  wrap_variable_steps(macro.steps, with, *variables);
  const std::string definition = json::to_text(macro);
  const ChangeSettings settings;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (old_name) {
    if (auto done = run->run("UPDATE _sys_macros SET name = ?3, definition = ?4, updated_at = datetime('now')\n"
                             "WHERE table_ident = ?1 AND name = ?2",
                             std::string(table), *old_name, macro.name, definition);
        !done) {
      return std::unexpected(done.error());
    }
    if (*old_name != macro.name) {
      if (auto done = run->step("rewrite_macro_references"); !done) return std::unexpected(done.error());
      if (auto done = rewrite_macro_references(db, table, *old_name, macro.name); !done) {
        return std::unexpected(done.error());
      }
    }
  } else if (auto done = run->run("INSERT INTO _sys_macros (table_ident, name, definition) VALUES (?1, ?2, ?3)",
                                  std::string(table), macro.name, definition);
             !done) {
    return std::unexpected(done.error());
  }
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return macro;
}

}  // namespace velk::core::design_store
