// Find usage and find renames across the stored forms, reports and macros.
#include "core/design_store/find_in_designs.hpp"

#include <algorithm>

#include "core/design_store/stored_design.hpp"
#include "core/report/layout.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::design_store {
namespace {

// run_find names a find of the table whose design holds the step; open_table names its table.
bool names_find(const Step& step, std::string_view holder_table, std::string_view table, std::string_view name) {
  if (const auto* run = step.as<step::RunFind>()) return holder_table == table && run->name == name;
  if (const auto* open = step.as<step::OpenTable>()) return open->table == table && open->find && *open->find == name;
  return false;
}

bool steps_name_find(const std::vector<Step>& steps, std::string_view holder_table, std::string_view table,
                     std::string_view name) {
  return std::any_of(steps.begin(), steps.end(),
                     [&](const Step& s) { return names_find(s, holder_table, table, name); });
}

bool buttons_name_find(const Form& form, std::string_view holder_table, std::string_view table, std::string_view name) {
  return std::any_of(form.items.begin(), form.items.end(), [&](const Item& item) {
    const auto* button = std::get_if<item::Button>(&item);
    return button != nullptr && steps_name_find(button->steps, holder_table, table, name);
  });
}

// Renames both kinds in the steps of one design held by `holder_table`.
bool rename_steps(std::vector<Step>& steps, std::string_view holder_table, std::string_view table,
                  std::string_view old_name, std::string_view new_name) {
  bool changed = holder_table == table && rename_find_in_run_find_steps(steps, old_name, new_name);
  changed |= rename_find_in_open_table_steps(steps, table, old_name, new_name);
  return changed;
}

bool rename_buttons(Form& form, std::string_view holder_table, std::string_view table, std::string_view old_name,
                    std::string_view new_name) {
  bool changed = false;
  for (Item& item : form.items) {
    if (auto* button = std::get_if<item::Button>(&item)) {
      changed |= rename_steps(button->steps, holder_table, table, old_name, new_name);
    }
  }
  return changed;
}

bool shown(const std::optional<std::set<std::string>>& readable, const std::string& table) {
  return !readable || readable->contains(table);
}

void add_once(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

}  // namespace

bool rename_find_in_run_find_steps(std::vector<Step>& steps, std::string_view old_name, std::string_view new_name) {
  bool changed = false;
  for (Step& s : steps) {
    auto* run = s.as<step::RunFind>();
    if (run == nullptr || run->name != old_name) continue;
    run->name = std::string(new_name);
    changed = true;
  }
  return changed;
}

bool rename_find_in_open_table_steps(std::vector<Step>& steps, std::string_view table, std::string_view old_name,
                                     std::string_view new_name) {
  bool changed = false;
  for (Step& s : steps) {
    auto* open = s.as<step::OpenTable>();
    if (open == nullptr || open->table != table || !open->find || *open->find != old_name) continue;
    open->find = std::string(new_name);
    changed = true;
  }
  return changed;
}

velk::Expected<FindUsage, CoreError> find_usage_of(const Connection& db, std::string_view table, std::string_view name,
                                                   const std::optional<std::set<std::string>>& readable) {
  const std::string_view wanted = trim_white_space(name);
  FindUsage usage;
  auto reports = stored_reports(db);
  if (!reports) return std::unexpected(reports.error());
  for (const auto& r : *reports) {
    if (!shown(readable, r.design.table)) continue;
    const auto* saved = std::get_if<records::Saved>(&r.design.records);
    const auto* certificate = std::get_if<layout::Certificate>(&r.design.layout);
    const bool by_records = r.design.table == table && saved != nullptr && saved->name == wanted;
    const bool by_buttons =
        certificate != nullptr && buttons_name_find(certificate->form, r.design.table, table, wanted);
    if (by_records || by_buttons) add_once(usage.reports, r.design.name);
  }
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  std::sort(tables->begin(), tables->end(),
            [](const TableSummary& a, const TableSummary& b) { return a.ident < b.ident; });
  auto forms = stored_forms(db);
  if (!forms) return std::unexpected(forms.error());
  sort_by_name(*forms);
  for (const TableSummary& t : *tables) {
    if (!shown(readable, t.ident)) continue;
    for (const auto& f : *forms) {
      if (f.table == t.ident && buttons_name_find(f.design, t.ident, table, wanted))
        add_once(usage.forms, f.design.name);
    }
    auto macros = stored_macros(db, t.ident);
    if (!macros) return std::unexpected(macros.error());
    sort_by_name(*macros);
    for (const auto& m : *macros) {
      if (steps_name_find(m.design.steps, t.ident, table, wanted)) add_once(usage.macros, m.design.name);
    }
  }
  return usage;
}

velk::Expected<void, CoreError> rename_find_in_designs(ChangeRun& run, std::string_view table,
                                                       std::string_view old_name, std::string_view new_name) {
  const Connection& db = run.db();
  auto reports = stored_reports(db);
  if (!reports) return std::unexpected(reports.error());
  for (auto& r : *reports) {
    bool changed = false;
    auto* saved = std::get_if<records::Saved>(&r.design.records);
    if (r.design.table == table && saved != nullptr && saved->name == old_name) {
      saved->name = std::string(new_name);
      changed = true;
    }
    if (auto* certificate = std::get_if<layout::Certificate>(&r.design.layout)) {
      changed |= rename_buttons(certificate->form, r.design.table, table, old_name, new_name);
    }
    if (!changed) continue;
    if (auto done = store_design(run, DesignPlace::reports, r.id, design_text(r.design)); !done) return done;
  }
  auto forms = stored_forms(db);
  if (!forms) return std::unexpected(forms.error());
  for (auto& f : *forms) {
    if (!rename_buttons(f.design, f.table, table, old_name, new_name)) continue;
    if (auto done = store_design(run, DesignPlace::forms, f.id, design_text(f.design)); !done) return done;
  }
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& t : *tables) {
    auto macros = stored_macros(db, t.ident);
    if (!macros) return std::unexpected(macros.error());
    for (auto& m : *macros) {
      if (!rename_steps(m.design.steps, t.ident, table, old_name, new_name)) continue;
      if (auto done = store_design(run, DesignPlace::macros, m.id, design_text(m.design)); !done) return done;
    }
  }
  return {};
}

}  // namespace velk::core::design_store
