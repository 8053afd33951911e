// The sight checks of saved forms and macros.
#include "core/engine/sight/design_sight.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/access/table_rights.hpp"
#include "core/design/forms_of_table.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

std::unexpected<CommandError> refused(std::string text, Said message) {
  return std::unexpected(to_command_error(with_said(CoreError::invalid(std::move(text)), std::move(message))));
}

// The other side's table of the relationship of that exact name, when it joins the table.
std::optional<std::string> far_table(std::span<const Related> relationships, std::string_view name,
                                     std::string_view table) {
  for (const Related& r : relationships) {
    if (r.relationship.name != name) continue;
    if (r.relationship.from.table == table) return r.relationship.to.table;
    if (r.relationship.to.table == table) return r.relationship.from.table;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

velk::Expected<void, CommandError> check_form_fields(Engine& engine, std::int64_t user_id, bool full_rights,
                                                     std::string_view table, const Form& form,
                                                     const std::optional<std::string>& rename_from) {
  const auto reaches = [](const Item& item) {
    const auto* field = std::get_if<item::Field>(&item);
    return field != nullptr && field->via;
  };
  if (full_rights || std::none_of(form.items.begin(), form.items.end(), reaches)) return {};
  const Connection& db = engine.database.connection;
  const std::string stored_name(trim_white_space(rename_from ? *rename_from : form.name));
  auto saved = forms_of_table(db, table);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  const auto stored =
      std::find_if(saved->begin(), saved->end(), [&](const SavedForm& s) { return s.form.name == stored_name; });
  auto relationships = read_relationships(db);
  if (!relationships) return std::unexpected(to_command_error(relationships.error()));
  for (const Item& item : form.items) {
    if (!reaches(item)) continue;
    const auto& field = std::get<item::Field>(item);
    if (stored != saved->end() && std::any_of(stored->form.items.begin(), stored->form.items.end(), [&](const Item& s) {
          const auto* old = std::get_if<item::Field>(&s);
          return old != nullptr && old->via == field.via && old->field == field.field;
        })) {
      continue;
    }
    const auto far = far_table(*relationships, *field.via, table);
    if (!far) continue;
    if (auto gate = check_role_gate(engine, user_id, false, CommandClass{ClassKind::ReadTable, *far}); !gate) {
      return std::unexpected(gate.error());
    }
    auto sight = table_rights_for(engine, user_id, false, *far);
    if (!sight) return std::unexpected(sight.error());
    auto def = load_table_def(db, *far);
    if (!def) return std::unexpected(to_command_error(def.error()));
    const bool hidden = sight->hidden.contains(field.field);
    if (!hidden && field_by_ident(*def, field.field) != nullptr) continue;
    return refused(fmt::format("no field '{}' in '{}'", field.field, def->display_name),
                   said("schema.noSuchField", {{"field", field.field}, {"table", def->display_name}}));
  }
  return {};
}

velk::Expected<void, CommandError> check_design_steps(Engine& engine, std::int64_t user_id, std::string_view table,
                                                      std::span<const StepList> lists, std::span<const Step> stored) {
  const Connection& db = engine.database.connection;
  const auto may_read = [&](std::string_view t) -> velk::Expected<bool, CommandError> {
    auto rights = user_table_rights(db, user_id, t);
    if (!rights) return std::unexpected(to_command_error(rights.error()));
    return rights->read;
  };
  for (const StepList& list : lists) {
    for (const Step& step : list.steps) {
      if (std::find(stored.begin(), stored.end(), step) != stored.end()) continue;
      const std::string label(list.label);
      if (const auto* related = step.as<step::ShowRelated>(); related != nullptr && related->form) {
        auto relationships = read_relationships(db);
        if (!relationships) return std::unexpected(to_command_error(relationships.error()));
        const auto far = far_table(*relationships, related->relationship, table);
        if (!far) continue;
        auto read = may_read(*far);
        if (!read) return std::unexpected(read.error());
        if (*read) continue;
        const std::string name = table_display_name(engine, *far);
        return refused(fmt::format("'{}' shows the related records on the form '{}', and '{}' has no form by that name",
                                   label, *related->form, name),
                       said("design.stepRelatedNoForm", {{"form", *related->form}, {"label", label}, {"table", name}}));
      }
      if (const auto* open = step.as<step::OpenTable>(); open != nullptr && !open->table.empty()) {
        auto read = may_read(open->table);
        if (!read) return std::unexpected(read.error());
        if (*read) continue;
        return refused(fmt::format("'{}' opens a table that is not in this database", label),
                       said("design.stepNoTable", {{"label", label}}));
      }
    }
  }
  return {};
}

}  // namespace velk::core::engine
