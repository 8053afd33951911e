// The stored designs of a dropped field: deleted when they depend on it, trimmed when they only show it.
#include "core/design_store/designs_after_drop.hpp"

#include <algorithm>

#include "core/design_store/design_field_uses.hpp"
#include "core/design_store/store_report.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"

namespace velk::core::design_store {
namespace {

template <class Design>
using Stored = std::vector<StoredDesign<Design>>;

// Related panels that reach the field's table lose it as a column and as their sort.
bool prune_related_items(std::vector<Item>& items, std::string_view form_table, std::string_view table,
                         std::string_view field, const RelationshipSides& sides) {
  bool changed = false;
  for (Item& item : items) {
    auto* related = std::get_if<item::Related>(&item);
    if (related == nullptr || sides.far_table(related->relationship, form_table) != table) continue;
    const auto before = related->columns.size();
    std::erase(related->columns, std::string(field));
    if (related->columns.size() != before) changed = true;
    if (related->sort && related->sort->field == field) {
      related->sort.reset();
      changed = true;
    }
  }
  return changed;
}

bool drop_unfit_steps(std::vector<Step>& steps, const FieldAt& at) {
  return std::erase_if(steps, [&](const Step& s) { return step_uses_field(s, at); }) > 0;
}

// One form with the field taken out; true when anything changed.
bool prune_form(Form& form, std::string_view form_table, const FieldAt& at, const RelationshipSides& sides) {
  const std::string_view table = at.table.ident;
  const auto count = form.items.size();
  bool changed = false;
  if (form_table == table) {
    std::erase_if(form.items, [&](const Item& item) {
      const auto* f = std::get_if<item::Field>(&item);
      return f != nullptr && !f->via && f->field == at.field;
    });
    for (Item& item : form.items) {
      if (auto* button = std::get_if<item::Button>(&item)) changed |= drop_unfit_steps(button->steps, at);
    }
    // A button left with nothing to do goes, as does one that never had a step.
    std::erase_if(form.items, [](const Item& item) {
      const auto* b = std::get_if<item::Button>(&item);
      return b != nullptr && b->steps.empty();
    });
  }
  changed |= prune_related_items(form.items, form_table, table, at.field, sides);
  std::erase_if(form.items, [&](const Item& item) {
    const auto* f = std::get_if<item::Field>(&item);
    return f != nullptr && f->via && f->field == at.field && sides.far_table(*f->via, form_table) == table;
  });
  return changed || form.items.size() != count;
}

velk::Expected<std::vector<std::string>, CoreError> drop_finds(ChangeRun& run, std::string_view table,
                                                               std::string_view field) {
  auto finds = stored_finds(run.db(), table);
  if (!finds) return std::unexpected(finds.error());
  std::vector<std::string> deleted;
  for (const auto& find : *finds) {
    if (!find_names_field(find.design, field)) continue;
    if (auto done = delete_design(run, DesignPlace::finds, find.id); !done) return std::unexpected(done.error());
    deleted.push_back(find.name);
  }
  return deleted;
}

velk::Expected<void, CoreError> drop_reports(ChangeRun& run, const FieldAt& at, const std::vector<std::string>& finds,
                                             const RelationshipSides& sides) {
  auto reports = stored_reports(run.db());
  if (!reports) return std::unexpected(reports.error());
  for (auto& report : *reports) {
    if (report_reads_field(report.design, at.table.ident, at.field, finds, sides)) {
      if (auto done = delete_saved_report(run, report.name); !done) return done;
      continue;
    }
    auto* certificate = std::get_if<layout::Certificate>(&report.design.layout);
    if (certificate == nullptr) continue;
    if (!prune_related_items(certificate->form.items, report.design.table, at.table.ident, at.field, sides)) continue;
    if (auto done = store_design(run, DesignPlace::reports, report.id, design_text(report.design)); !done) return done;
  }
  return {};
}

velk::Expected<void, CoreError> drop_queries(ChangeRun& run, std::string_view table, std::string_view field) {
  auto queries = stored_queries(run.db());
  if (!queries) return std::unexpected(queries.error());
  for (const auto& query : *queries) {
    if (query.design.table != table || !query_uses_field(query.design, field)) continue;
    if (auto done = delete_design(run, DesignPlace::queries, query.id); !done) return done;
  }
  return {};
}

velk::Expected<void, CoreError> drop_highlights(ChangeRun& run, const FieldAt& at) {
  for (const FieldDef& f : at.table.fields) {
    if (f.ident == at.field || f.formatting.empty()) continue;
    std::vector<Highlight> kept = f.formatting;
    std::erase_if(kept, [&](const Highlight& h) {
      return at.reads(at.table, FormulaReach::related, h.when, at.table.ident, at.field);
    });
    if (kept.size() == f.formatting.size()) continue;
    std::optional<std::string> stored;
    if (!kept.empty()) stored = json::to_text(kept);
    if (auto done = run.run("UPDATE _sys_field_meta SET formatting = ?3 WHERE table_ident = ?1 AND field_ident = ?2",
                            at.table.ident, f.ident, stored);
        !done) {
      return done;
    }
  }
  return {};
}

velk::Expected<void, CoreError> prune_forms(ChangeRun& run, const FieldAt& at, const RelationshipSides& sides) {
  auto forms = stored_forms(run.db());
  if (!forms) return std::unexpected(forms.error());
  for (auto& form : *forms) {
    if (!prune_form(form.design, form.table, at, sides)) continue;
    if (auto done = store_design(run, DesignPlace::forms, form.id, design_text(form.design)); !done) return done;
  }
  return {};
}

velk::Expected<void, CoreError> prune_macros(ChangeRun& run, const FieldAt& at) {
  auto macros = stored_macros(run.db(), at.table.ident);
  if (!macros) return std::unexpected(macros.error());
  for (auto& macro : *macros) {
    // A macro whose every step used the field stays, with no steps.
    if (!drop_unfit_steps(macro.design.steps, at)) continue;
    if (auto done = store_design(run, DesignPlace::macros, macro.id, design_text(macro.design)); !done) return done;
  }
  return {};
}

// A row filter that reads a field no longer there would let every record through or none at
// random; 'false' lets none through until someone sets it again.
velk::Expected<void, CoreError> close_row_filters(ChangeRun& run, const FieldAt& at) {
  auto stmt = run.db().prepare(
      "SELECT role_id, row_filter FROM _sys_permissions WHERE table_ident = ?1 AND row_filter IS NOT NULL");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, at.table.ident);
  std::vector<std::int64_t> roles;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (at.reads(at.table, FormulaReach::own_table, stmt->column_text(1), at.table.ident, at.field)) {
      roles.push_back(stmt->column_int64(0));
    }
  }
  for (std::int64_t role : roles) {
    if (auto done = run.run("UPDATE _sys_permissions SET row_filter = 'false' WHERE role_id = ?1 AND table_ident = ?2",
                            role, at.table.ident);
        !done) {
      return done;
    }
  }
  return {};
}

}  // namespace

velk::Expected<void, CoreError> drop_field_from_designs(ChangeRun& run, const TableDef& before,
                                                        std::string_view field) {
  const FieldAt at{before, field, run.settings().reads};
  auto sides = read_relationship_sides(run.db());
  if (!sides) return std::unexpected(sides.error());
  auto finds = drop_finds(run, before.ident, field);
  if (!finds) return std::unexpected(finds.error());
  if (auto done = drop_reports(run, at, *finds, *sides); !done) return done;
  if (auto done = drop_queries(run, before.ident, field); !done) return done;
  if (auto done = drop_highlights(run, at); !done) return done;
  if (auto done = prune_forms(run, at, *sides); !done) return done;
  if (auto done = prune_macros(run, at); !done) return done;
  return close_row_filters(run, at);
}

velk::Expected<void, CoreError> drop_table_designs(ChangeRun& run, std::string_view table) {
  auto reports = stored_reports(run.db());
  if (!reports) return std::unexpected(reports.error());
  for (const auto& report : *reports) {
    if (report.design.table != table) continue;
    if (auto done = delete_saved_report(run, report.name); !done) return done;
  }
  auto queries = stored_queries(run.db());
  if (!queries) return std::unexpected(queries.error());
  for (const auto& query : *queries) {
    if (query.design.table != table) continue;
    if (auto done = delete_design(run, DesignPlace::queries, query.id); !done) return done;
  }
  return {};
}

}  // namespace velk::core::design_store
