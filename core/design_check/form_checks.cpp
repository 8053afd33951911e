// The checks and shaping of a form before it is stored.
#include "core/design_check/form_checks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/design_check/step_checks.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::design_check {
namespace {

using Checked = velk::Expected<void, CoreError>;

std::unexpected<CoreError> no_such_field(std::string_view field, std::string_view table) {
  return refuse(fmt::format("no field '{}' in '{}'", field, table),
                said("schema.noSuchField", {{"field", std::string(field)}, {"table", std::string(table)}}));
}

std::uint16_t clamp(std::uint16_t value, std::uint16_t low, std::uint16_t high) { return std::clamp(value, low, high); }

void shape_rect(Rect& at, std::uint16_t width) {
  at.w = clamp(at.w, smallest_item, width);
  at.h = clamp(at.h, smallest_item, tallest_item);
  at.x = std::min<std::uint16_t>(at.x, static_cast<std::uint16_t>(width - at.w));
  at.y = std::min(at.y, lowest_item);
}

Rect& rect_of(Item& item) {
  return std::visit([](auto& it) -> Rect& { return it.at; }, item);
}

// The relationship of that exact name that joins the table, and its other side's table.
struct JoinReach {
  const Related* related = nullptr;
  const std::string* other = nullptr;
};

const Related* named(std::span<const Related> relationships, std::string_view name) {
  const auto it = std::find_if(relationships.begin(), relationships.end(),
                               [&](const Related& r) { return r.relationship.name == name; });
  return it == relationships.end() ? nullptr : &*it;
}

JoinReach reach_of(const Related* related, std::string_view table) {
  if (related == nullptr) return {};
  const Relationship& r = related->relationship;
  if (r.from.table == table) return {related, &r.to.table};
  if (r.to.table == table) return {related, &r.from.table};
  return {related, nullptr};
}

template <class Kind, class Same>
bool stored_has(const Form* stored, Same same) {
  if (stored == nullptr) return false;
  return std::any_of(stored->items.begin(), stored->items.end(), [&](const Item& item) {
    const auto* it = std::get_if<Kind>(&item);
    return it != nullptr && same(*it);
  });
}

}  // namespace

Checked check_form_definition(Form& form, const TableDef& table) {
  if (trim_white_space(form.name).empty()) return refuse("a form needs a name", said("design.formNeedsName"));
  form.width = clamp(form.width, narrowest_form, widest_form);
  for (Item& item : form.items) {
    if (auto* field = std::get_if<item::Field>(&item)) {
      if (field->via && trim_white_space(*field->via).empty()) field->via.reset();
      if (!field->via) {
        field->several = false;
        if (field->field.starts_with("_var_") || field_by_ident(table, field->field) == nullptr) {
          return no_such_field(field->field, table.display_name);
        }
      }
    } else if (auto* button = std::get_if<item::Button>(&item)) {
      if (trim_white_space(button->label).empty()) {
        return refuse("a button needs something written on it", said("design.buttonNeedsLabel"));
      }
      if (auto ok = check_steps_on_table(button->label, button->steps, table); !ok) return ok;
    }
    shape_rect(rect_of(item), form.width);
    if (auto* field = std::get_if<item::Field>(&item)) {
      if (auto* cells = std::get_if<label_width::Cells>(&field->label_width)) {
        cells->count = clamp(cells->count, 1, widest_label);
      }
    }
  }
  return {};
}

Checked check_variable_boxes(Form& form, const TableDef& table, std::span<const Variable> variables) {
  for (Item& item : form.items) {
    auto* text = std::get_if<item::Text>(&item);
    if (text == nullptr || !text->variable) continue;
    VariableBox& box = *text->variable;
    const auto it =
        std::find_if(variables.begin(), variables.end(), [&](const Variable& v) { return v.ident == box.ident; });
    if (it == variables.end()) {
      const std::string name = box.ident.starts_with("_var_") ? box.ident.substr(5) : box.ident;
      return refuse(
          fmt::format("'{}' has no variable '{}' any more. Somebody may have deleted it.", table.display_name, name),
          said("variable.noSuch", {{"name", name}, {"table", table.display_name}}));
    }
    if (box.label && trim_white_space(*box.label).empty()) box.label.reset();
    text->text = it->name + " (a variable: needs Velkora 1.7.4)";
  }
  return {};
}

Checked check_panel_sorts(const Connection& db, std::string_view table, const Form& form,
                          std::span<const Related> relationships, const Form* stored) {
  for (const Item& item : form.items) {
    const auto* panel = std::get_if<item::Related>(&item);
    if (panel == nullptr || !panel->sort) continue;
    if (stored_has<item::Related>(stored, [&](const item::Related& s) {
          return s.relationship == panel->relationship && s.sort && s.sort->field == panel->sort->field;
        })) {
      continue;
    }
    const JoinReach reach = reach_of(named(relationships, panel->relationship), table);
    if (reach.other == nullptr) continue;
    auto other = load_table_def(db, *reach.other);
    if (!other) return std::unexpected(other.error());
    if (field_by_ident(*other, panel->sort->field) != nullptr) continue;
    return refuse(fmt::format("the panel of '{}' on '{}' is listed by '{}', and '{}' has no field by that name \u2014 "
                              "choose another field to list it by",
                              panel->relationship, form.name, panel->sort->field, other->display_name),
                  said("design.panelSortField", {{"field", panel->sort->field},
                                                 {"form", form.name},
                                                 {"panel", panel->relationship},
                                                 {"table", other->display_name}}));
  }
  return {};
}

Checked check_reached_fields(const Connection& db, const TableDef& table, const Form& form,
                             std::span<const Related> relationships, const Form* stored) {
  for (const Item& item : form.items) {
    const auto* field = std::get_if<item::Field>(&item);
    if (field == nullptr || !field->via) continue;
    const std::string& via = *field->via;
    if (stored_has<item::Field>(stored,
                                [&](const item::Field& s) { return s.via == field->via && s.field == field->field; })) {
      continue;
    }
    const JoinReach reach = reach_of(named(relationships, via), table.ident);
    if (reach.related == nullptr) {
      return refuse(fmt::format("'{}' shows '{}' through '{}', and there is no relationship by that name", form.name,
                                field->field, via),
                    said("design.reachNoJoin", {{"field", field->field}, {"form", form.name}, {"name", via}}));
    }
    if (reach.other == nullptr) {
      return refuse(fmt::format("'{}' shows '{}' through '{}', and '{}' does not join anything to '{}'", form.name,
                                field->field, via, via, table.display_name),
                    said("design.reachElsewhere",
                         {{"field", field->field}, {"form", form.name}, {"name", via}, {"table", table.display_name}}));
    }
    auto other = load_table_def(db, *reach.other);
    if (!other) return std::unexpected(other.error());
    if (field_by_ident(*other, field->field) == nullptr) return no_such_field(field->field, other->display_name);
  }
  return {};
}

void mark_several(std::vector<Item>& items, std::string_view table, std::span<const Related> relationships) {
  for (Item& item : items) {
    auto* field = std::get_if<item::Field>(&item);
    if (field == nullptr || !field->via) continue;
    const JoinReach reach = reach_of(named(relationships, *field->via), table);
    if (reach.other == nullptr) continue;
    const Relationship& r = reach.related->relationship;
    const Several many = r.from.table == table ? reach.related->to_many : reach.related->from_many;
    field->several = many == Several::several;
  }
}

}  // namespace velk::core::design_check
