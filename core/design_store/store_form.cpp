// Storing and removing a table's saved forms.
#include "core/design_store/store_form.hpp"

#include <fmt/format.h>

#include "core/design/form_macro_checks.hpp"
#include "core/design/forms_of_table.hpp"
#include "core/design_store/check_steps.hpp"
#include "core/design_store/design_rewrites.hpp"
#include "core/design_check/form_checks.hpp"
#include "core/design_store/worn_styles.hpp"
#include "core/macro/macro_chain.hpp"
#include "core/macro/macro_checks.hpp"
#include "core/macro/macros_of_table.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/read_variables.hpp"
#include "core/variable/variable_steps.hpp"

namespace velk::core::design_store {
namespace {

using Checked = velk::Expected<void, CoreError>;

void trim_macro_name(std::optional<std::string>& name) {
  if (!name) return;
  const std::string trimmed(trim_white_space(*name));
  if (trimmed.empty()) {
    name.reset();
  } else {
    name = trimmed;
  }
}

// The macro checks of the form as a whole, over the table's macros.
Checked check_form_macros(const Form& form, const TableMacros& macros, std::string_view table_name) {
  if (auto ok = check_form_macros_exist(form, macros, table_name); !ok) return ok;
  std::vector<std::string> starts;
  for (const auto& name : {form.when_opened, form.when_new}) {
    if (name) starts.push_back(*name);
  }
  for (const Item& item : form.items) {
    if (const auto* button = std::get_if<item::Button>(&item)) {
      for (const Step& step : button->steps) {
        for (std::string& run : macros_run_by_step(step)) starts.push_back(std::move(run));
      }
    }
  }
  if (auto chain = check_chains_from(starts, macros)) return std::unexpected(macro_chain_refusal(*chain));
  if (auto ok = check_form_macro_repeats(form, macros); !ok) return ok;
  if (auto ok = check_form_macro_loops(form, macros); !ok) return ok;
  if (auto ok = check_form_macro_leaves(form, macros); !ok) return ok;
  const std::vector<StepList> lists = button_lists(std::span<const Form>(&form, 1));
  if (auto ok = check_loops(lists, macros); !ok) return ok;
  return check_leaving_last(lists, macros);
}

Checked write_form(ChangeRun& run, std::string_view table, const Form& form, const std::optional<std::string>& kept,
                   std::string_view table_name, const std::string& definition) {
  const std::string t(table);
  if (kept) {
    auto had = form_exists(run.db(), table, *kept);
    if (!had) return std::unexpected(had.error());
    if (!*had) {
      return refuse(fmt::format("there is no form called '{}' on '{}' to keep", *kept, table_name),
                    said("design.noFormKept", {{"name", *kept}, {"table", std::string(table_name)}}));
    }
  }
  if (!kept || *kept != form.name) {
    auto taken = form_exists(run.db(), table, form.name);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) {
      return refuse(
          fmt::format("'{}' already has a form called '{}' \u2014 choose another name", table_name, form.name),
          said("design.formTaken", {{"name", form.name}, {"table", std::string(table_name)}}));
    }
  }
  if (!kept)
    return run.run("INSERT INTO _sys_forms (table_ident, name, definition) VALUES (?1, ?2, ?3)", t, form.name,
                   definition);
  if (auto done = run.run("UPDATE _sys_forms SET name = ?3, definition = ?4, updated_at = datetime('now')\n"
                          "             WHERE table_ident = ?1 AND name = ?2",
                          t, *kept, form.name, definition);
      !done) {
    return done;
  }
  if (*kept == form.name) return {};
  if (auto done = rewrite_form_name_in_table(run, table, *kept, form.name); !done) return done;
  auto relationships = read_relationships(run.db());
  if (!relationships) return std::unexpected(relationships.error());
  return rewrite_form_name_across_tables(run, table, *kept, form.name, *relationships);
}

}  // namespace

velk::Expected<bool, CoreError> form_exists(const Connection& db, std::string_view table, std::string_view name) {
  auto count = db.first_int64("SELECT count(*) FROM _sys_forms WHERE table_ident = ?1 AND name = ?2",
                              std::string(table), std::string(name));
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

velk::Expected<void, CoreError> remove_form(const Connection& db, std::string_view table, std::string_view name) {
  auto done =
      db.run("DELETE FROM _sys_forms WHERE table_ident = ?1 AND name = ?2", std::string(table), std::string(name));
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<Form, CoreError> store_form_definition(const Connection& db, std::string_view table, const Form& given,
                                                      const std::optional<std::string>& rename_from,
                                                      const ChangeSettings& settings,
                                                      const UnreadableStyle& unreadable) {
  auto exists = table_exists(db, table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  Form form = given;
  for (Item& item : form.items) {
    if (auto* button = std::get_if<item::Button>(&item)) unwrap_variable_steps(button->steps);
  }
  auto variables = read_variables(db, table);
  if (!variables) return std::unexpected(variables.error());
  const TableDef with = table_with_variables(*def, *variables);
  if (auto ok = check_form_definition(form, with); !ok) return std::unexpected(ok.error());
  if (auto ok = check_variable_boxes(form, *def, *variables); !ok) return std::unexpected(ok.error());
  form.name = std::string(trim_white_space(form.name));
  if (auto ok = check_worn_styles(db, form, *def, form.name, false, unreadable); !ok)
    return std::unexpected(ok.error());

  std::optional<std::string> kept;
  if (rename_from && !trim_white_space(*rename_from).empty()) kept = std::string(trim_white_space(*rename_from));
  auto saved = forms_of_table(db, table);
  if (!saved) return std::unexpected(saved.error());
  const Form* stored = nullptr;
  if (kept) {
    for (const SavedForm& s : *saved) {
      if (s.form.name == *kept) {
        stored = &s.form;
        break;
      }
    }
  }
  auto relationships = read_relationships(db);
  if (!relationships) return std::unexpected(relationships.error());
  if (auto ok = check_panel_sorts(db, table, form, *relationships, stored); !ok) return std::unexpected(ok.error());
  if (auto ok = check_reached_fields(db, with, form, *relationships, stored); !ok) return std::unexpected(ok.error());
  mark_several(form.items, table, *relationships);
  for (const Item& item : form.items) {
    if (const auto* button = std::get_if<item::Button>(&item)) {
      if (auto ok = check_steps(db, table, with, button->label, button->steps, form.name); !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  trim_macro_name(form.when_opened);
  trim_macro_name(form.when_new);
  auto macros = macros_of_table(db, table);
  if (!macros) return std::unexpected(macros.error());
  if (auto ok = check_form_macros(form, macro_map(*macros), def->display_name); !ok) return std::unexpected(ok.error());
  for (Item& item : form.items) {
    if (auto* button = std::get_if<item::Button>(&item)) wrap_variable_steps(button->steps, with, *variables);
  }

  const std::string definition = json::to_text(form);
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  // Again inside the transaction: another engine on the file may have renamed a style since the
  // first look, and from here on its rename and this write cannot both succeed.
  if (auto ok = check_worn_styles(db, form, *def, form.name, false); !ok) return std::unexpected(ok.error());
  if (auto done = write_form(*run, table, form, kept, def->display_name, definition); !done) {
    return std::unexpected(done.error());
  }
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return form;
}

}  // namespace velk::core::design_store
