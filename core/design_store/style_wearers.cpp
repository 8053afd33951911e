// Finding and describing the wearers of a text style.
#include "core/design_store/style_wearers.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/sqlite/text_collation.hpp"
#include "core/design/form.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/schema/names/name_lookups.hpp"
#include "core/report/report.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::design_store {
namespace {

inline constexpr std::size_t listed_wearers = 8;

using Pairs = std::vector<std::pair<std::string, std::vector<StyleWearer>>>;

struct Scan {
  const Connection& db;
  std::string_view name;
  std::string form_needle;
  FieldNames names;
};

velk::Expected<std::vector<std::array<std::string, 3>>, CoreError> rows_of(const Connection& db, std::string_view sql,
                                                                           const std::string& needle) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, needle);
  std::vector<std::array<std::string, 3>> rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.push_back({stmt->column_optional_text(0).value_or(""), stmt->column_optional_text(1).value_or(""),
                    stmt->column_optional_text(2).value_or("")});
  }
  return rows;
}

velk::Expected<std::vector<StyleWearer>, CoreError> design_wearers(Scan& scan, const std::vector<Item>& items,
                                                                   const std::string& design, std::string_view table,
                                                                   bool certificate) {
  std::vector<StyleWearer> out;
  const bool text_wears = std::any_of(items.begin(), items.end(), [&](const Item& item) {
    const auto* text = std::get_if<item::Text>(&item);
    return text != nullptr && text->style_name == scan.name;
  });
  if (text_wears) out.push_back(wearer::Design{design});
  std::vector<std::string> labels;
  for (const Item& item : items) {
    const auto* field = std::get_if<item::Field>(&item);
    if (field == nullptr || field->style_name != scan.name) continue;
    auto label = field_item_label(scan.db, *field, table, scan.names);
    if (!label) return std::unexpected(label.error());
    labels.push_back(std::move(*label));
  }
  // A label met twice on one design is listed once.
  labels = distinct_entries(std::span<const std::vector<std::string>>(&labels, 1));
  if (!labels.empty()) out.push_back(wearer::Fields{design, std::move(labels), certificate});
  return out;
}

bool name_before(const std::string& a, const std::string& b) { return order_names(a, b) < 0; }

void sort_design_wearers(Pairs& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return name_before(a.first, b.first); });
}

std::unexpected<CoreError> failed(const CoreError& e) { return std::unexpected(e); }

}  // namespace

std::string json_string(std::string_view name) { return json::to_text(std::string(name)); }

velk::Expected<std::string, CoreError> field_item_label(const Connection& db, const item::Field& field,
                                                        std::string_view table, FieldNames& names) {
  std::string far_table(table);
  if (field.via) {
    auto relationships = read_relationships(db);
    if (!relationships) return std::unexpected(relationships.error());
    far_table.clear();
    for (const Related& r : *relationships) {
      if (r.relationship.name != *field.via) continue;
      if (r.relationship.from.table == table)
        far_table = r.relationship.to.table;
      else if (r.relationship.to.table == table)
        far_table = r.relationship.from.table;
      if (!far_table.empty()) break;
    }
  }
  std::string shown = field.field;
  if (!far_table.empty()) {
    auto known = names.find(far_table);
    if (known == names.end()) {
      auto stmt = db.prepare("SELECT field_ident, display_name FROM _sys_field_meta WHERE table_ident = ?1");
      if (!stmt) return std::unexpected(CoreError(stmt.error()));
      stmt->bind(1, far_table);
      std::map<std::string, std::string, std::less<>> read;
      while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(CoreError(row.error()));
        if (!*row) break;
        read.emplace(stmt->column_optional_text(0).value_or(""), stmt->column_optional_text(1).value_or(""));
      }
      known = names.emplace(far_table, std::move(read)).first;
    }
    if (auto it = known->second.find(field.field); it != known->second.end()) shown = it->second;
  }
  if (field.via) return *field.via + " \u203a " + shown;
  return shown;
}

velk::Expected<std::vector<StyleWearer>, CoreError> style_wearers(const Connection& db, std::string_view name) {
  const std::string quoted = json_string(name);
  Scan scan{db, name, "\"style_name\":" + quoted, {}};
  const auto damaged = [&](const std::string& definition, const std::string& design, Pairs& pairs) {
    if (definition.find(scan.form_needle) != std::string::npos) pairs.push_back({design, {wearer::Design{design}}});
  };
  Pairs forms;
  auto form_rows =
      rows_of(db, "SELECT table_ident, name, definition FROM _sys_forms WHERE instr(definition, ?1) > 0", quoted);
  if (!form_rows) return failed(form_rows.error());
  for (const auto& [table, design, definition] : *form_rows) {
    auto form = json::from_text<Form>(definition);
    if (!form) {
      damaged(definition, design, forms);
      continue;
    }
    auto worn = design_wearers(scan, form->items, form->name, table, false);
    if (!worn) return failed(worn.error());
    forms.push_back({design, std::move(*worn)});
  }
  Pairs reports;
  auto report_rows =
      rows_of(db, "SELECT '', name, definition FROM _sys_reports WHERE instr(definition, ?1) > 0", quoted);
  if (!report_rows) return failed(report_rows.error());
  for (const auto& [unused, design, definition] : *report_rows) {
    auto report = json::from_text<Report>(definition);
    if (!report) {
      damaged(definition, design, reports);
      continue;
    }
    const auto* certificate = std::get_if<layout::Certificate>(&report->layout);
    if (certificate == nullptr) continue;
    auto worn = design_wearers(scan, certificate->form.items, report->name, report->table, true);
    if (!worn) return failed(worn.error());
    reports.push_back({design, std::move(*worn)});
  }
  sort_design_wearers(forms);
  sort_design_wearers(reports);
  std::vector<StyleWearer> out;
  for (Pairs* pairs : {&forms, &reports}) {
    for (auto& [design, worn] : *pairs) {
      for (StyleWearer& w : worn) out.push_back(std::move(w));
    }
  }
  std::vector<wearer::Highlight> highlights;
  auto marked = rows_of(db,
                        "SELECT t.display_name, f.display_name, f.formatting\n"
                        "             FROM _sys_field_meta f JOIN _sys_table_meta t ON t.table_ident = f.table_ident\n"
                        "             WHERE f.formatting IS NOT NULL AND instr(f.formatting, ?1) > 0",
                        quoted);
  if (!marked) return failed(marked.error());
  for (const auto& [table, field, formatting] : *marked) {
    auto list = json::from_text<std::vector<Highlight>>(formatting);
    const bool wears =
        list ? std::any_of(list->begin(), list->end(), [&](const Highlight& h) { return h.style == name; })
             : formatting.find("\"style\":" + quoted) != std::string::npos;
    if (wears) highlights.push_back({table, field});
  }
  std::stable_sort(highlights.begin(), highlights.end(), [](const auto& a, const auto& b) {
    if (a.table != b.table) return name_before(a.table, b.table);
    return name_before(a.field, b.field);
  });
  for (wearer::Highlight& h : highlights) out.push_back(std::move(h));
  return out;
}

Said wearer_said(const StyleWearer& wearer) {
  if (const auto* design = std::get_if<wearer::Design>(&wearer)) return said("style.wearer", {{"name", design->name}});
  if (const auto* h = std::get_if<wearer::Highlight>(&wearer)) {
    return said("style.highlightWearer", {{"field", h->field}, {"table", h->table}});
  }
  const auto& fields = std::get<wearer::Fields>(wearer);
  if (fields.fields.size() == 1) {
    return said(fields.certificate ? "style.certificateFieldWearer" : "style.fieldWearer",
                {{"field", fields.fields.front()}, {"form", fields.design}});
  }
  return said(fields.certificate ? "style.certificateFieldsWearer" : "style.fieldsWearer",
              {{"count", std::to_string(fields.fields.size())}, {"form", fields.design}});
}

std::string wearer_text(const StyleWearer& wearer) {
  if (const auto* design = std::get_if<wearer::Design>(&wearer)) return fmt::format("'{}'", design->name);
  if (const auto* h = std::get_if<wearer::Highlight>(&wearer)) {
    return fmt::format("a highlight on '{} \u00b7 {}'", h->table, h->field);
  }
  const auto& fields = std::get<wearer::Fields>(wearer);
  if (fields.fields.size() == 1) return fmt::format("'{}' on '{}'", fields.fields.front(), fields.design);
  return fmt::format("{} fields on '{}'", fields.fields.size(), fields.design);
}

CoreError in_use_refusal(const std::vector<StyleWearer>& wearers, std::string_view name) {
  const std::size_t listed = std::min(wearers.size(), listed_wearers);
  const std::size_t rest = wearers.size() - listed;
  std::vector<SaidItem> items;
  std::string text;
  for (std::size_t i = 0; i < listed; ++i) {
    items.push_back({wearer_text(wearers[i]), wearer_said(wearers[i])});
    text += (i == 0 ? "" : ", ") + items.back().text;
  }
  const std::string style(name);
  if (rest == 0) {
    Said message = add_said_list(said("style.inUse", {{"name", style}}), "wearers", items);
    return with_said(
        CoreError::invalid(fmt::format("the style '{}' is used by {} \u2014 restyle those first", style, text)),
        std::move(message));
  }
  const std::string more = fmt::format("{} more", rest);
  Said message = add_said_list(said("style.inUseMore", {{"name", style}}), "wearers", items);
  message =
      add_said_part(std::move(message), "rest", more, said("style.moreWearers", {{"count", std::to_string(rest)}}));
  return with_said(CoreError::invalid(fmt::format("the style '{}' is used by {} and {} \u2014 restyle those first",
                                                  style, text, more)),
                   std::move(message));
}

}  // namespace velk::core::design_store
