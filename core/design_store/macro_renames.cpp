// A macro's new name carried into the steps and forms that run it.
#include "core/design_store/macro_renames.hpp"

#include "core/design_store/id_definitions.hpp"
#include "core/variable/variable_steps.hpp"

namespace velk::core::design_store {
namespace {

bool rename(std::string& name, std::string_view old_name, std::string_view new_name) {
  if (name != old_name) return false;
  name = std::string(new_name);
  return true;
}

template <class Design, class Change>
velk::Expected<void, CoreError> rewrite_rows(const Connection& db, std::string_view place, std::string_view table,
                                             Change change) {
  auto rows = id_definition_rows(
      db, "SELECT id, definition FROM " + std::string(place) + "\n             WHERE ?1 IS NULL OR table_ident = ?1",
      table);
  if (!rows) return std::unexpected(rows.error());
  const std::string update =
      "UPDATE " + std::string(place) + " SET definition = ?2, updated_at = datetime('now') WHERE id = ?1";
  for (const auto& [id, text] : *rows) {
    auto design = json::from_text<Design>(text);
    if (!design || !change(*design)) continue;
    if (auto done = db.run(update, id, json::to_text(*design)); !done) return std::unexpected(CoreError(done.error()));
  }
  return {};
}

}  // namespace

bool rename_macro_in_steps(std::vector<Step>& steps, std::string_view old_name, std::string_view new_name) {
  bool changed = false;
  for (Step& top : steps) {
    Step& step = innermost_step(top);
    if (auto* run = step.as<step::RunMacro>()) changed = rename(run->name, old_name, new_name) || changed;
    if (auto* each = step.as<step::ForEachRecord>()) changed = rename(each->name, old_name, new_name) || changed;
    if (auto* maybe = step.as<step::RunMacroIf>()) {
      changed = rename(maybe->then, old_name, new_name) || changed;
      if (maybe->otherwise) changed = rename(*maybe->otherwise, old_name, new_name) || changed;
    }
  }
  return changed;
}

bool rename_macro_in_form(Form& form, std::string_view old_name, std::string_view new_name) {
  bool changed = false;
  if (form.when_opened) changed = rename(*form.when_opened, old_name, new_name) || changed;
  if (form.when_new) changed = rename(*form.when_new, old_name, new_name) || changed;
  for (Item& item : form.items) {
    if (auto* button = std::get_if<item::Button>(&item)) {
      changed = rename_macro_in_steps(button->steps, old_name, new_name) || changed;
    }
  }
  return changed;
}

velk::Expected<void, CoreError> rewrite_macro_references(const Connection& db, std::string_view table,
                                                         std::string_view old_name, std::string_view new_name) {
  if (auto done = rewrite_rows<Form>(db, "_sys_forms", table,
                                     [&](Form& form) { return rename_macro_in_form(form, old_name, new_name); });
      !done) {
    return done;
  }
  return rewrite_rows<Macro>(db, "_sys_macros", table,
                             [&](Macro& macro) { return rename_macro_in_steps(macro.steps, old_name, new_name); });
}

}  // namespace velk::core::design_store
