// Listing the stored designs that read a field.
#include "core/design_store/design_usage.hpp"

#include <algorithm>

#include "core/design_store/stored_design.hpp"
#include "core/design_store/stored_grids.hpp"
#include "core/formula/letter_case.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::design_store {
namespace {

void sort_names(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return ascii_lower(a) < ascii_lower(b); });
}

bool form_uses_field(const Form& form, std::string_view form_table, const FieldAt& at, const RelationshipSides& sides) {
  if (form_table == at.table.ident) {
    for (const Item& item : form.items) {
      if (const auto* f = std::get_if<item::Field>(&item); f != nullptr && !f->via && f->field == at.field) return true;
      const auto* button = std::get_if<item::Button>(&item);
      if (button != nullptr && std::any_of(button->steps.begin(), button->steps.end(),
                                           [&](const Step& s) { return step_uses_field(s, at); })) {
        return true;
      }
    }
  }
  return form_items_read_field(form.items, form_table, at, sides);
}

}  // namespace

bool form_items_read_field(const std::vector<Item>& items, std::string_view form_table, const FieldAt& at,
                           const RelationshipSides& sides) {
  const auto leads_there = [&](const std::string& relationship) {
    return sides.far_table(relationship, form_table) == at.table.ident;
  };
  return std::any_of(items.begin(), items.end(), [&](const Item& item) {
    if (const auto* f = std::get_if<item::Field>(&item)) return f->via && f->field == at.field && leads_there(*f->via);
    if (const auto* r = std::get_if<item::Related>(&item)) {
      const bool shows = std::find(r->columns.begin(), r->columns.end(), at.field) != r->columns.end();
      return leads_there(r->relationship) && (shows || (r->sort && r->sort->field == at.field));
    }
    return false;
  });
}

velk::Expected<void, CoreError> add_design_usage(const Connection& db, const FieldAt& at, FieldUsage& usage) {
  const std::string& table = at.table.ident;
  auto sides = read_relationship_sides(db);
  if (!sides) return std::unexpected(sides.error());

  auto finds = stored_finds(db, table);
  if (!finds) return std::unexpected(finds.error());
  for (const auto& find : *finds) {
    if (find_names_field(find.design, at.field)) usage.saved_finds.push_back(find.name);
  }

  // Forms of every table, in the table list's order, before sorting by name.
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  auto forms = stored_forms(db);
  if (!forms) return std::unexpected(forms.error());
  for (const TableSummary& summary : *tables) {
    for (const auto& form : *forms) {
      if (form.table == summary.ident && form_uses_field(form.design, form.table, at, *sides)) {
        usage.forms.push_back(form.name);
      }
    }
  }
  sort_names(usage.forms);

  auto reports = stored_reports(db);
  if (!reports) return std::unexpected(reports.error());
  for (const auto& report : *reports) {
    const auto* certificate = std::get_if<layout::Certificate>(&report.design.layout);
    const bool reads =
        (certificate != nullptr && form_items_read_field(certificate->form.items, report.design.table, at, *sides)) ||
        report_reads_field(report.design, table, at.field, usage.saved_finds, *sides);
    if (reads) usage.reports.push_back(report.name);
  }
  sort_names(usage.reports);

  auto queries = stored_queries(db);
  if (!queries) return std::unexpected(queries.error());
  for (const auto& query : *queries) {
    if (query.design.table == table && query_uses_field(query.design, at.field)) usage.worksheets.push_back(query.name);
  }

  auto macros = stored_macros(db, table);
  if (!macros) return std::unexpected(macros.error());
  for (const auto& macro : *macros) {
    const auto& steps = macro.design.steps;
    if (std::any_of(steps.begin(), steps.end(), [&](const Step& s) { return step_uses_field(s, at); })) {
      usage.macros.push_back(macro.name);
    }
  }
  sort_names(usage.macros);

  auto grids = grids_showing_field(db, table, at.field);
  if (!grids) return std::unexpected(grids.error());
  usage.grids = std::move(*grids);
  return {};
}

}  // namespace velk::core::design_store
