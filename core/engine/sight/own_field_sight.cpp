// The check of a saved form's or macro's own fields against the saver's sight.
#include "core/engine/sight/own_field_sight.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/design_store/design_field_uses.hpp"
#include "core/engine/basics/design_formula_reach.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

std::unexpected<CommandError> own_field_refusal(Engine& engine, std::string_view table, std::string_view field) {
  const std::string name = table_display_name(engine, table);
  const std::string ident(field);
  return std::unexpected(
      to_command_error(with_said(CoreError::invalid(fmt::format("no field '{}' in '{}'", ident, name)),
                                 said("schema.noSuchField", {{"field", ident}, {"table", name}}))));
}

bool own_hidden(const std::vector<FieldDef>& hidden, std::string_view field) {
  return std::any_of(hidden.begin(), hidden.end(), [&](const FieldDef& f) { return f.ident == field; });
}

velk::Expected<void, CommandError> steps_against(Engine& engine, std::string_view table,
                                                 const std::vector<FieldDef>& hidden, std::span<const Step> steps,
                                                 std::span<const Step> stored) {
  auto found = hidden_field_in_steps(engine, table, hidden, steps, stored);
  if (!found) return std::unexpected(found.error());
  if (*found) return own_field_refusal(engine, table, **found);
  return {};
}

}  // namespace

// A step names a hidden field when it sorts by, sets, fills or goes to it, or when a formula or
// condition it carries reads it: the hidden value would be worked out for the saver either way.
velk::Expected<std::optional<std::string>, CommandError> hidden_field_in_steps(Engine& engine, std::string_view table,
                                                                               const std::vector<FieldDef>& hidden,
                                                                               std::span<const Step> steps,
                                                                               std::span<const Step> stored) {
  const Connection& db = engine.database.connection;
  std::optional<TableDef> def;
  const FormulaReads reads = formula_reads_over(db);
  for (const Step& step : steps) {
    if (std::find(stored.begin(), stored.end(), step) != stored.end()) continue;
    if (!def) {
      auto loaded = load_table_def(db, table);
      if (!loaded) return std::unexpected(to_command_error(loaded.error()));
      def = std::move(*loaded);
    }
    for (const FieldDef& field : hidden) {
      if (design_store::step_uses_field(step, design_store::FieldAt{*def, field.ident, reads})) return field.ident;
    }
  }
  return std::nullopt;
}

velk::Expected<void, CommandError> check_form_own_fields(Engine& engine, const Caller& caller, std::string_view table,
                                                         const Form& form, const Form* stored) {
  if (caller.full_rights) return {};
  auto hidden = hidden_fields_for(engine, caller.user_id, false, table);
  if (!hidden) return std::unexpected(hidden.error());
  if (hidden->empty()) return {};
  std::vector<Step> stored_steps;
  if (stored != nullptr) {
    for (const Item& item : stored->items) {
      if (const auto* button = std::get_if<item::Button>(&item)) {
        stored_steps.insert(stored_steps.end(), button->steps.begin(), button->steps.end());
      }
    }
  }
  const auto stored_holds = [&](const item::Field& field) {
    return stored != nullptr && std::any_of(stored->items.begin(), stored->items.end(), [&](const Item& s) {
             const auto* old = std::get_if<item::Field>(&s);
             return old != nullptr && !old->via && old->field == field.field;
           });
  };
  for (const Item& item : form.items) {
    if (const auto* field = std::get_if<item::Field>(&item)) {
      if (field->via || !own_hidden(*hidden, field->field) || stored_holds(*field)) continue;
      return own_field_refusal(engine, table, field->field);
    }
    if (const auto* button = std::get_if<item::Button>(&item)) {
      if (auto ok = steps_against(engine, table, *hidden, button->steps, stored_steps); !ok) return ok;
    }
  }
  return {};
}

velk::Expected<void, CommandError> check_steps_own_fields(Engine& engine, const Caller& caller, std::string_view table,
                                                          std::span<const Step> steps, std::span<const Step> stored) {
  if (caller.full_rights) return {};
  auto hidden = hidden_fields_for(engine, caller.user_id, false, table);
  if (!hidden) return std::unexpected(hidden.error());
  if (hidden->empty()) return {};
  return steps_against(engine, table, *hidden, steps, stored);
}

}  // namespace velk::core::engine
