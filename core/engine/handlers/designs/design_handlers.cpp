// The form, grid, style and app commands. The frame has let the caller read the table (listing)
// or change it (saving, deleting), or change the styles, before these run.
#include "core/engine/handlers/designs/design_handlers.hpp"

#include "core/design/forms_of_table.hpp"
#include "core/design_store/apps.hpp"
#include "core/design_store/saved_grids.hpp"
#include "core/design_store/store_form.hpp"
#include "core/design_store/styles.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/design_sight.hpp"
#include "core/engine/sight/hidden_design_hold.hpp"
#include "core/engine/sight/own_field_sight.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

// After a change the whole list is read again, so the page always has the stored order.
Answer apps_after(Engine& engine, velk::Expected<void, CoreError> done) {
  if (!done) return std::unexpected(to_command_error(done.error()));
  return answer_with(all_apps(engine.database.connection),
                     [](std::vector<App> list) { return Response::make<ResponseKind::apps>(std::move(list)); });
}

}  // namespace

UnreadableStyle journal_unreadable_style(Engine& engine) {
  return [&engine](std::string_view name, std::string_view why) {
    if (engine.hooks.journal) {
      engine.hooks.journal("the stored style '" + std::string(name) + "' cannot be read: " + std::string(why));
    }
  };
}

Answer handle_list_forms(Engine& engine, const Caller&, const Command& c) {
  // Field items on fields hidden from the caller are listed too: only grids follow the caller's sight.
  return answer_with(forms_of_table(engine.database.connection, c.args<kinds::list_forms>().table),
                     [](std::vector<SavedForm> list) { return Response::make<ResponseKind::forms>(std::move(list)); });
}

Answer handle_save_form(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::save_form>();
  for (const std::string* name : {&args.form.name, args.rename_from ? &*args.rename_from : nullptr}) {
    if (name == nullptr) continue;
    if (auto ok = check_form_kept(engine, caller, args.table, *name); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = check_form_fields(engine, caller.user_id, caller.full_rights, args.table, args.form, args.rename_from);
      !ok) {
    return std::unexpected(ok.error());
  }
  if (!caller.full_rights) {
    const std::string stored_name(trim_white_space(args.rename_from ? *args.rename_from : args.form.name));
    auto saved = forms_of_table(engine.database.connection, args.table);
    if (!saved) return std::unexpected(to_command_error(saved.error()));
    std::vector<Step> stored;
    const Form* stored_form = nullptr;
    for (const SavedForm& s : *saved) {
      if (s.form.name != stored_name) continue;
      stored_form = &s.form;
      for (const Item& item : s.form.items) {
        if (const auto* button = std::get_if<item::Button>(&item))
          stored.insert(stored.end(), button->steps.begin(), button->steps.end());
      }
      break;
    }
    if (auto ok = check_form_own_fields(engine, caller, args.table, args.form, stored_form); !ok) {
      return std::unexpected(ok.error());
    }
    std::vector<StepList> lists;
    for (const Item& item : args.form.items) {
      if (const auto* button = std::get_if<item::Button>(&item)) lists.push_back({button->label, button->steps});
    }
    if (auto ok = check_design_steps(engine, caller.user_id, args.table, lists, stored); !ok)
      return std::unexpected(ok.error());
  }
  return answer_with(store_form_definition(engine.database.connection, args.table, args.form, args.rename_from,
                                           engine.schema_settings, journal_unreadable_style(engine)),
                     [](Form f) { return Response::make<ResponseKind::form>(std::move(f)); });
}

Answer handle_delete_form(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::delete_form>();
  if (auto ok = check_form_kept(engine, caller, args.table, args.name); !ok) return std::unexpected(ok.error());
  return done_or(remove_form(engine.database.connection, args.table, args.name));
}

Answer handle_list_grids(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& table = c.args<kinds::list_grids>().table;
  auto visible = visible_definition(engine, caller, table);
  if (!visible) return std::unexpected(visible.error());
  auto grids = grids_of_table(engine.database.connection, table);
  if (!grids) return std::unexpected(to_command_error(grids.error()));
  for (SavedGrid& g : *grids) g.grid = visible_columns(std::move(g.grid), *visible);
  return Response::make<ResponseKind::grids>(std::move(*grids));
}

Answer handle_save_grid(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::save_grid>();
  auto visible = visible_definition(engine, caller, args.table);
  if (!visible) return std::unexpected(visible.error());
  // A hidden field is refused in the words of a missing one; a missing one is left to the save.
  for (const GridColumn& column : args.grid.columns) {
    if (field_by_ident(*visible, column.field) != nullptr) continue;
    auto full = load_table_def(engine.database.connection, args.table);
    if (!full) return std::unexpected(to_command_error(full.error()));
    if (field_by_ident(*full, column.field) == nullptr) break;
    return std::unexpected(to_command_error(
        with_said(CoreError::invalid("no field '" + column.field + "' in '" + full->display_name + "'"),
                  said("schema.noSuchField", {{"field", column.field}, {"table", full->display_name}}))));
  }
  auto saved =
      save_grid(engine.database.connection, args.table, args.grid, args.rename_from, *visible, engine.schema_settings);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  return Response::make<ResponseKind::grid>(visible_columns(std::move(*saved), *visible));
}

Answer handle_delete_grid(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::delete_grid>();
  if (auto ok = check_grid_kept(engine, caller, args.table, args.name); !ok) return std::unexpected(ok.error());
  return answer_with(
      delete_saved_grid(engine.database.connection, args.table, args.name, engine.schema_settings),
      [](std::uint64_t steps) { return Response::make<ResponseKind::grid_deleted>(GridDeleted{steps}); });
}

Answer handle_list_apps(Engine& engine, const Caller&, const Command&) { return apps_after(engine, {}); }

Answer handle_save_app(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::save_app>();
  auto saved = save_app(engine.database.connection, args.app, args.rename_from, engine.schema_settings);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  return apps_after(engine, {});
}

Answer handle_delete_app(Engine& engine, const Caller&, const Command& c) {
  return apps_after(engine, delete_app_named(engine.database.connection, c.args<kinds::delete_app>().name));
}

Answer handle_reorder_apps(Engine& engine, const Caller&, const Command& c) {
  return apps_after(
      engine, reorder_apps_by(engine.database.connection, c.args<kinds::reorder_apps>().names, engine.schema_settings));
}

Answer handle_list_styles(Engine& engine, const Caller&, const Command&) {
  return answer_with(read_saved_styles(engine.database.connection), [](std::vector<SavedStyle> list) {
    return Response::make<ResponseKind::styles>(std::move(list));
  });
}

Answer handle_save_style(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::save_style>();
  return answer_with(save_style(engine.database.connection, args.style, args.rename_from, engine.schema_settings),
                     [](Style s) { return Response::make<ResponseKind::style>(std::move(s)); });
}

Answer handle_delete_style(Engine& engine, const Caller&, const Command& c) {
  return done_or(remove_style(engine.database.connection, c.args<kinds::delete_style>().name));
}

}  // namespace velk::core::engine
