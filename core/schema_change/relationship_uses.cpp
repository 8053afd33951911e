// Finding the designs that use a relationship, and naming them in the refusal to remove it.
#include "core/schema_change/relationship_uses.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "core/formula/formula_references.hpp"
#include "core/formula/letter_case.hpp"
#include "core/mail/message_checks.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/name_lookups.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::schema_change {
namespace {

bool reads_through(const Report& report, std::string_view name) {
  const auto* list = std::get_if<layout::List>(&report.layout);
  return list != nullptr &&
         std::ranges::any_of(list->columns, [&](const ReportColumn& c) { return c.via && *c.via == name; });
}

bool is_panel_on(const Item& item, std::string_view name) {
  const auto* panel = std::get_if<item::Related>(&item);
  return panel != nullptr && panel->relationship == name;
}

// The forms of the listed tables, by table in listing order, then by name without regard to case.
velk::Expected<std::vector<FormUse>, CoreError> forms_using(const Connection& db,
                                                            const std::vector<TableSummary>& tables,
                                                            std::string_view name) {
  auto forms = stored_forms(db);
  if (!forms) return std::unexpected(forms.error());
  std::map<std::string, std::size_t, std::less<>> place;
  for (std::size_t i = 0; i < tables.size(); ++i) place.emplace(tables[i].ident, i);
  std::vector<FormUse> out;
  for (auto& form : *forms) {
    if (!place.contains(form.table)) continue;
    const auto& items = form.design.items;
    if (std::ranges::none_of(items, [&](const Item& item) { return item_on_relationship(item, name); })) continue;
    const bool panel = std::ranges::any_of(items, [&](const Item& item) { return is_panel_on(item, name); });
    out.push_back(FormUse{std::move(form), panel});
  }
  std::ranges::stable_sort(out, [&](const FormUse& a, const FormUse& b) {
    const std::size_t ta = place.find(a.form.table)->second;
    const std::size_t tb = place.find(b.form.table)->second;
    if (ta != tb) return ta < tb;
    return ascii_lower(a.form.name) < ascii_lower(b.form.name);
  });
  return out;
}

std::string table_name_or_ident(const Connection& db, const std::string& table) {
  auto def = load_table_def(db, table);
  return def ? def->display_name : table;
}

}  // namespace

velk::Expected<std::vector<std::string>, CoreError> message_tables_using_relationship(const Connection& db,
                                                                                      std::string_view name) {
  auto setups = live_message_setups(db);
  if (!setups) return std::unexpected(setups.error());
  std::vector<std::string> out;
  for (const MessageTable& setup : *setups) {
    const bool joins = setup.relationship == name;
    const bool addresses = std::ranges::any_of(setup.addresses, [&](const AddressSource& source) {
      const auto* related = std::get_if<address_source::Related>(&source);
      return related != nullptr && related->relationship == name;
    });
    if (joins || addresses) out.push_back(message_table_name(db, setup.customers));
  }
  return out;
}

bool item_on_relationship(const Item& item, std::string_view name) {
  if (is_panel_on(item, name)) return true;
  const auto* field = std::get_if<item::Field>(&item);
  return field != nullptr && field->via && *field->via == name;
}

velk::Expected<std::vector<SummaryOver>, CoreError> summaries_over_relationship(const Connection& db,
                                                                                std::string_view name) {
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  std::vector<SummaryOver> out;
  for (const TableSummary& table : *tables) {
    auto def = load_table_def(db, table.ident);
    if (!def) return std::unexpected(def.error());
    for (const FieldDef& f : def->fields) {
      if (f.summarises && f.formula && formula_summarises_over(*f.formula, name)) out.push_back({def->ident, f.ident});
    }
  }
  return out;
}

velk::Expected<RelationshipUses, CoreError> relationship_uses(const Connection& db, std::string_view name) {
  RelationshipUses uses;
  auto summaries = summaries_over_relationship(db, name);
  if (!summaries) return std::unexpected(summaries.error());
  uses.summaries = std::move(*summaries);
  auto reports = stored_reports(db);
  if (!reports) return std::unexpected(reports.error());
  for (auto& report : *reports) {
    if (reads_through(report.design, name)) uses.reports.push_back(std::move(report));
  }
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  auto forms = forms_using(db, *tables, name);
  if (!forms) return std::unexpected(forms.error());
  uses.forms = std::move(*forms);
  auto messages = message_tables_using_relationship(db, name);
  if (!messages) return std::unexpected(messages.error());
  uses.message_tables = std::move(*messages);
  return uses;
}

velk::Expected<CoreError, CoreError> in_use_refusal(const Connection& db, std::string_view name,
                                                    const RelationshipUses& uses) {
  std::vector<SaidItem> items;
  for (const SummaryOver& use : uses.summaries) {
    auto def = load_table_def(db, use.table);
    if (!def) return std::unexpected(def.error());
    const std::string field = display_name_of(use.field, def->fields);
    items.push_back({fmt::format("'{}' on {} counts across it", field, def->display_name),
                     said("join.use.summary", {{"field", field}, {"table", def->display_name}})});
  }
  for (const auto& report : uses.reports) {
    items.push_back({fmt::format("the report '{}' reads through it", report.name),
                     said("join.use.report", {{"report", report.name}})});
  }
  for (const FormUse& use : uses.forms) {
    const std::string table = table_name_or_ident(db, use.form.table);
    const std::string& form = use.form.name;
    items.push_back(use.panel ? SaidItem{fmt::format("the form '{}' on {} has a panel on it", form, table),
                                         said("join.use.form", {{"form", form}, {"table", table}})}
                              : SaidItem{fmt::format("the form '{}' on {} shows a field through it", form, table),
                                         said("join.use.formField", {{"form", form}, {"table", table}})});
  }
  for (const std::string& table : uses.message_tables) {
    items.push_back(
        {fmt::format("the e-mail messages kept for {} use it", table), said("join.use.messages", {{"table", table}})});
  }
  std::vector<std::string> texts;
  for (const SaidItem& item : items) texts.push_back(item.text);
  return refusal(fmt::format("'{}' is still in use: {}. Delete those first, or delete the join and take them with it.",
                             name, fmt::join(texts, "; ")),
                 add_said_list(said("join.inUse", {{"name", std::string(name)}}), "uses", items));
}

}  // namespace velk::core::schema_change
