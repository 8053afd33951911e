// The hold on saved finds and worksheets that read a field the caller's role hides.
#include "core/engine/sight/hidden_design_hold.hpp"

#include <algorithm>
#include <span>
#include <string>

#include <fmt/format.h>

#include "core/design/forms_of_table.hpp"
#include "core/design_store/saved_grids.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/sight/own_field_sight.hpp"
#include "core/engine/sight/visible_designs.hpp"
#include "core/find/saved_finds.hpp"
#include "core/macro/macros_of_table.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

bool hold_is_hidden(const std::vector<FieldDef>& hidden, std::string_view field) {
  return std::any_of(hidden.begin(), hidden.end(), [&](const FieldDef& f) { return f.ident == field; });
}

bool hold_query_reads_hidden(const Query& query, const std::vector<FieldDef>& hidden) {
  if (query.find && find_tests_hidden(*query.find, hidden)) return true;
  if (std::any_of(query.group_by.begin(), query.group_by.end(),
                  [&](const std::string& f) { return hold_is_hidden(hidden, f); }))
    return true;
  if (std::any_of(query.summaries.begin(), query.summaries.end(),
                  [&](const Total& t) { return hold_is_hidden(hidden, t.field); }))
    return true;
  return std::any_of(query.sort.begin(), query.sort.end(),
                     [&](const SortBy& s) { return hold_is_hidden(hidden, s.field); });
}

std::unexpected<CommandError> hold_refusal(std::string_view kind_words, std::string_view key, std::string_view name,
                                           const std::string& table, std::string_view verbs = "change or delete") {
  const std::string trimmed(trim_white_space(name));
  return std::unexpected(to_command_error(with_said(
      CoreError::invalid(fmt::format("'{}' uses a field of '{}' that your role does not show, so only someone whose "
                                     "role shows it can {} this {}",
                                     trimmed, table, verbs, kind_words)),
      said(std::string(key), {{"name", trimmed}, {"table", table}}))));
}

// Whether the steps use a field of their own table the caller's role hides.
velk::Expected<bool, CommandError> hold_steps_use_hidden(Engine& engine, std::string_view table,
                                                         const std::vector<FieldDef>& hidden,
                                                         std::span<const Step> steps) {
  auto found = hidden_field_in_steps(engine, table, hidden, steps, {});
  if (!found) return std::unexpected(found.error());
  return found->has_value();
}

velk::Expected<bool, CommandError> hold_form_uses_hidden(Engine& engine, std::string_view table,
                                                         const std::vector<FieldDef>& hidden, const Form& form) {
  for (const Item& item : form.items) {
    if (const auto* field = std::get_if<item::Field>(&item)) {
      if (!field->via && hold_is_hidden(hidden, field->field)) return true;
    }
    if (const auto* button = std::get_if<item::Button>(&item)) {
      auto uses = hold_steps_use_hidden(engine, table, hidden, button->steps);
      if (!uses || *uses) return uses;
    }
  }
  return false;
}

// Runs `uses` on the stored design of that name, when the caller's role hides a field of the table.
template <class Uses>
velk::Expected<void, CommandError> hold_stored(Engine& engine, const Caller& caller, std::string_view table,
                                               std::string_view name, std::string_view kind_words, std::string_view key,
                                               std::string_view verbs, const Uses& uses) {
  if (caller.full_rights) return {};
  auto hidden = hidden_fields_for(engine, caller.user_id, false, table);
  if (!hidden) return std::unexpected(hidden.error());
  if (hidden->empty()) return {};
  auto held = uses(*hidden, trim_white_space(name));
  if (!held) return std::unexpected(held.error());
  if (!*held) return {};
  return hold_refusal(kind_words, key, name, table_display_name(engine, table), verbs);
}

}  // namespace

bool find_tests_hidden(const Find& find, const std::vector<FieldDef>& hidden) {
  for (const FindRequest& r : find.requests) {
    for (const Criterion& c : r.criteria) {
      if (!c.via && hold_is_hidden(hidden, c.field)) return true;
    }
  }
  return false;
}

velk::Expected<void, CommandError> check_find_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                   std::string_view name, const Find* given) {
  if (caller.full_rights) return {};
  auto hidden = hidden_fields_for(engine, caller.user_id, false, table);
  if (!hidden) return std::unexpected(hidden.error());
  if (hidden->empty()) return {};
  const auto refuse = [&] {
    return hold_refusal("find", "design.findFieldHiddenKept", name, table_display_name(engine, table));
  };
  if (given != nullptr && find_tests_hidden(*given, *hidden)) return refuse();
  auto saved = read_saved_finds(engine.database.connection, table);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  const std::string_view wanted = trim_white_space(name);
  for (const SavedFind& s : *saved) {
    if (s.name == wanted && find_tests_hidden(s.find, *hidden)) return refuse();
  }
  return {};
}

velk::Expected<void, CommandError> check_query_kept(Engine& engine, const Caller& caller, std::string_view name,
                                                    const Query* given) {
  if (caller.full_rights) return {};
  const auto check = [&](const Query& query) -> velk::Expected<void, CommandError> {
    auto hidden = hidden_fields_for(engine, caller.user_id, false, query.table);
    if (!hidden) return std::unexpected(hidden.error());
    if (!hold_query_reads_hidden(query, *hidden)) return {};
    return hold_refusal("query", "design.queryFieldHiddenKept", name, table_display_name(engine, query.table));
  };
  if (given != nullptr) {
    if (auto ok = check(*given); !ok) return ok;
  }
  auto saved = journalled_queries(engine);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  const std::string_view wanted = trim_white_space(name);
  for (const SavedQuery& s : *saved) {
    if (s.name == wanted) return check(s.query);
  }
  return {};
}

velk::Expected<void, CommandError> check_form_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                   std::string_view name) {
  return hold_stored(
      engine, caller, table, name, "form", "design.formFieldHiddenKept", "change or delete",
      [&](const std::vector<FieldDef>& hidden, std::string_view wanted) -> velk::Expected<bool, CommandError> {
        auto saved = forms_of_table(engine.database.connection, table);
        if (!saved) return std::unexpected(to_command_error(saved.error()));
        for (const SavedForm& s : *saved) {
          if (s.form.name == wanted) return hold_form_uses_hidden(engine, table, hidden, s.form);
        }
        return false;
      });
}

velk::Expected<void, CommandError> check_grid_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                   std::string_view name) {
  return hold_stored(
      engine, caller, table, name, "grid", "design.gridFieldHiddenKept", "delete",
      [&](const std::vector<FieldDef>& hidden, std::string_view wanted) -> velk::Expected<bool, CommandError> {
        auto saved = grids_of_table(engine.database.connection, table);
        if (!saved) return std::unexpected(to_command_error(saved.error()));
        for (const SavedGrid& s : *saved) {
          if (!same_ignoring_ascii_case(s.grid.name, wanted)) continue;
          return std::any_of(s.grid.columns.begin(), s.grid.columns.end(),
                             [&](const GridColumn& c) { return hold_is_hidden(hidden, c.field); });
        }
        return false;
      });
}

velk::Expected<void, CommandError> check_macro_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                    std::string_view name) {
  return hold_stored(
      engine, caller, table, name, "macro", "design.macroFieldHiddenKept", "change or delete",
      [&](const std::vector<FieldDef>& hidden, std::string_view wanted) -> velk::Expected<bool, CommandError> {
        auto saved = macros_of_table(engine.database.connection, table);
        if (!saved) return std::unexpected(to_command_error(saved.error()));
        for (const SavedMacro& s : *saved) {
          if (s.macro.name == wanted) return hold_steps_use_hidden(engine, table, hidden, s.macro.steps);
        }
        return false;
      });
}

}  // namespace velk::core::engine
