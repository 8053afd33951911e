// Rewriting the stored designs that name a form, grid, style or app.
#include "core/design_store/design_rewrites.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/sqlite/text_collation.hpp"
#include "core/design/form.hpp"
#include "core/macro/macro.hpp"
#include "core/report/report.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/variable/same_name.hpp"

namespace velk::core::design_store {
namespace {

using Done = velk::Expected<void, CoreError>;
// Changes one list of steps in place; true when anything changed. The table is the one the steps run on.
using StepsChange = std::function<bool(std::vector<Step>&, std::string_view table)>;
using ItemsChange = std::function<bool(std::vector<Item>&, std::string_view table)>;

struct Row {
  std::int64_t id = 0;
  std::string table;
  std::string definition;
};

// Every row is read before any is written, so the rewrites never meet a statement still reading.
// An empty needle is in every text.
velk::Expected<std::vector<Row>, CoreError> read_rows(const Connection& db, std::string_view sql,
                                                      const std::optional<std::string>& table,
                                                      const std::string& needle) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (sql.find("?1") != std::string_view::npos) stmt->bind(1, table);
  stmt->bind(2, needle);
  std::vector<Row> rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.push_back({stmt->column_int64(0), stmt->column_optional_text(1).value_or(""),
                    stmt->column_optional_text(2).value_or("")});
  }
  return rows;
}

std::optional<std::string> one_table(std::string_view table) {
  return table.empty() ? std::nullopt : std::optional<std::string>(std::string(table));
}

ItemsChange on_buttons(StepsChange change) {
  return [change = std::move(change)](std::vector<Item>& items, std::string_view table) {
    bool changed = false;
    for (Item& item : items) {
      if (auto* button = std::get_if<item::Button>(&item)) changed = change(button->steps, table) || changed;
    }
    return changed;
  };
}

// An empty table means every table. With a needle, only rows whose text holds it are read at all.
Done forms_pass(ChangeRun& run, std::string_view table, const ItemsChange& change, const std::string& needle = {}) {
  auto rows = read_rows(run.db(),
                        "SELECT id, table_ident, definition FROM _sys_forms\n"
                        "             WHERE (?1 IS NULL OR table_ident = ?1) AND instr(definition, ?2) > 0",
                        one_table(table), needle);
  if (!rows) return std::unexpected(rows.error());
  for (const Row& row : *rows) {
    auto form = json::from_text<Form>(row.definition);
    if (!form || !change(form->items, row.table)) continue;
    if (auto done = run.run("UPDATE _sys_forms SET definition = ?2, updated_at = datetime('now') WHERE id = ?1", row.id,
                            json::to_text(*form));
        !done) {
      return done;
    }
  }
  return {};
}

Done certificates_pass(ChangeRun& run, std::string_view table, const ItemsChange& change,
                       const std::string& needle = {}) {
  auto rows = read_rows(run.db(), "SELECT id, '', definition FROM _sys_reports WHERE instr(definition, ?2) > 0",
                        std::nullopt, needle);
  if (!rows) return std::unexpected(rows.error());
  for (const Row& row : *rows) {
    auto report = json::from_text<Report>(row.definition);
    if (!report) continue;
    auto* certificate = std::get_if<layout::Certificate>(&report->layout);
    if (certificate == nullptr || (!table.empty() && report->table != table)) continue;
    if (!change(certificate->form.items, report->table)) continue;
    if (auto done = run.run("UPDATE _sys_reports SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
                            row.id, json::to_text(*report));
        !done) {
      return done;
    }
  }
  return {};
}

Done macros_pass(ChangeRun& run, std::string_view table, const StepsChange& change) {
  auto rows = read_rows(run.db(),
                        "SELECT id, table_ident, definition FROM _sys_macros\n"
                        "             WHERE (?1 IS NULL OR table_ident = ?1) AND instr(definition, ?2) > 0",
                        one_table(table), std::string());
  if (!rows) return std::unexpected(rows.error());
  for (const Row& row : *rows) {
    auto macro = json::from_text<Macro>(row.definition);
    if (!macro || !change(macro->steps, row.table)) continue;
    if (auto done = run.run("UPDATE _sys_macros SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
                            row.id, json::to_text(*macro));
        !done) {
      return done;
    }
  }
  return {};
}

// Forms, then certificates, then macros, as one routine of a table (or of every table).
Done step_passes(ChangeRun& run, std::string_view table, const StepsChange& change) {
  const ItemsChange items = on_buttons(change);
  if (auto done = forms_pass(run, table, items); !done) return done;
  if (auto done = certificates_pass(run, table, items); !done) return done;
  return macros_pass(run, table, change);
}

template <class S, class Each>
bool each_step(std::vector<Step>& steps, Each each) {
  bool changed = false;
  for (Step& step : steps) {
    if (auto* s = step.as<S>()) changed = each(*s) || changed;
  }
  return changed;
}

bool set_if(std::optional<std::string>& name, bool matches, std::string_view new_name) {
  if (!name || !matches) return false;
  name = std::string(new_name);
  return true;
}

}  // namespace

Done rewrite_form_name_in_table(ChangeRun& run, std::string_view table, std::string_view old_name,
                                std::string_view new_name) {
  return step_passes(run, table, [&](std::vector<Step>& steps, std::string_view) {
    return each_step<step::ShowForm>(steps,
                                     [&](step::ShowForm& s) { return set_if(s.form, s.form == old_name, new_name); });
  });
}

Done rewrite_form_name_across_tables(ChangeRun& run, std::string_view table, std::string_view old_name,
                                     std::string_view new_name, std::span<const Related> relationships) {
  const auto far_end_is_table = [&](const std::string& relationship, std::string_view holder) {
    for (const Related& related : relationships) {
      const Relationship& r = related.relationship;
      if (r.name != relationship) continue;
      const std::string* far = r.from.table == holder ? &r.to.table : r.to.table == holder ? &r.from.table : nullptr;
      if (far != nullptr && *far == table) return true;
    }
    return false;
  };
  const StepsChange change = [&](std::vector<Step>& steps, std::string_view holder) {
    const bool opened = each_step<step::OpenTable>(
        steps, [&](step::OpenTable& s) { return set_if(s.form, s.table == table && s.form == old_name, new_name); });
    const bool related = each_step<step::ShowRelated>(steps, [&](step::ShowRelated& s) {
      return set_if(s.form, s.form == old_name && far_end_is_table(s.relationship, holder), new_name);
    });
    return opened || related;
  };
  auto tables = table_summaries(run.db());
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& summary : *tables) {
    if (auto done = step_passes(run, summary.ident, change); !done) return done;
  }
  return {};
}

Done rewrite_grid_name(ChangeRun& run, std::string_view table, std::string_view old_name, std::string_view new_name) {
  return step_passes(run, table, [&](std::vector<Step>& steps, std::string_view) {
    return each_step<step::ShowForm>(
        steps, [&](step::ShowForm& s) { return set_if(s.grid, s.grid && same_name(*s.grid, old_name), new_name); });
  });
}

velk::Expected<std::uint64_t, CoreError> forget_deleted_grid(ChangeRun& run, std::string_view table,
                                                             std::string_view grid) {
  std::uint64_t cleared = 0;
  auto done = step_passes(run, table, [&](std::vector<Step>& steps, std::string_view) {
    return each_step<step::ShowForm>(steps, [&](step::ShowForm& s) {
      if (!s.grid || !same_name(*s.grid, grid)) return false;
      s.grid.reset();
      ++cleared;
      return true;
    });
  });
  if (!done) return std::unexpected(done.error());
  return cleared;
}

Done rewrite_style_name(ChangeRun& run, std::string_view old_name, std::string_view new_name) {
  const ItemsChange items = [&](std::vector<Item>& list, std::string_view) {
    bool changed = false;
    for (Item& item : list) {
      if (auto* field = std::get_if<item::Field>(&item)) {
        changed = set_if(field->style_name, field->style_name == old_name, new_name) || changed;
      } else if (auto* text = std::get_if<item::Text>(&item)) {
        changed = set_if(text->style_name, text->style_name == old_name, new_name) || changed;
      }
    }
    return changed;
  };
  // Only text holding the quoted name, written by the designs' own writer, can wear the style.
  const std::string quoted = json::to_text(std::string(old_name));
  if (auto done = forms_pass(run, {}, items, "\"style_name\":" + quoted); !done) return done;
  if (auto done = certificates_pass(run, {}, items, "\"style_name\":" + quoted); !done) return done;
  auto stmt = run.db().prepare(
      "SELECT table_ident, field_ident, formatting FROM _sys_field_meta\n"
      "             WHERE formatting IS NOT NULL AND instr(formatting, ?1) > 0");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, "\"style\":" + quoted);
  std::vector<std::array<std::string, 3>> rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.push_back({stmt->column_optional_text(0).value_or(""), stmt->column_optional_text(1).value_or(""),
                    stmt->column_optional_text(2).value_or("")});
  }
  for (const auto& [table, field, text] : rows) {
    auto highlights = json::from_text<std::vector<Highlight>>(text);
    if (!highlights) continue;
    bool changed = false;
    for (Highlight& h : *highlights) {
      if (h.style != old_name) continue;
      h.style = std::string(new_name);
      changed = true;
    }
    if (!changed) continue;
    if (auto done = run.run(
            "UPDATE _sys_field_meta SET formatting = ?3\n             WHERE table_ident = ?1 AND field_ident = ?2",
            table, field, json::to_text(*highlights));
        !done) {
      return done;
    }
  }
  return {};
}

Done rewrite_app_name(ChangeRun& run, std::string_view old_name, std::string_view new_name) {
  const std::string folded = lower_text(old_name);
  return step_passes(run, {}, [&](std::vector<Step>& steps, std::string_view) {
    return each_step<step::OpenTable>(
        steps, [&](step::OpenTable& s) { return set_if(s.app, s.app && lower_text(*s.app) == folded, new_name); });
  });
}

}  // namespace velk::core::design_store
