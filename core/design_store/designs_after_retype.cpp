// The stored designs of a retyped field: converted, trimmed or deleted to fit the new type.
#include "core/design_store/designs_after_retype.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/design_store/design_field_uses.hpp"
#include "core/design_store/find_in_designs.hpp"
#include "core/design_store/retype_find.hpp"
#include "core/design_store/step_fit.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"
#include "core/people/record_filter_check.hpp"
#include "core/query/query_check.hpp"
#include "core/report/runs/check_report.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"
#include "core/variable/read_variables.hpp"

namespace velk::core::design_store {
namespace {

enum class TypeClass { text, numbers, dates, time, yes_no };

TypeClass type_class(const FieldType& type) {
  switch (field_kind(type)) {
    case FieldKind::text:
    case FieldKind::memo: return TypeClass::text;
    case FieldKind::integer:
    case FieldKind::number:
    case FieldKind::decimal: return TypeClass::numbers;
    case FieldKind::date:
    case FieldKind::timestamp: return TypeClass::dates;
    case FieldKind::time: return TypeClass::time;
    case FieldKind::boolean: break;
  }
  return TypeClass::yes_no;
}

bool is_number(const FieldType& type) { return type_class(type) == TypeClass::numbers; }

// The summaries a type can give: counting always, adding up only numbers, least and greatest
// anything but long text.
bool type_gives(Summary summary, const FieldType& type) {
  switch (summary) {
    case Summary::count: return true;
    case Summary::sum:
    case Summary::average: return is_number(type);
    case Summary::least:
    case Summary::greatest: break;
  }
  return field_kind(type) != FieldKind::memo;
}

bool type_asks(Asks asks, const FieldType& type) {
  if (type_class(type) == TypeClass::text) return true;
  if (field_kind(type) == FieldKind::boolean) return asks == Asks::is;
  return asks != Asks::contains;
}

// Drops the totals on the field the type cannot give; true when any went.
bool drop_totals(std::vector<Total>& totals, std::string_view field, const FieldType& to) {
  return std::erase_if(totals, [&](const Total& t) { return t.field == field && !type_gives(t.summary, to); }) > 0;
}

bool class_dependent(const Test& test) {
  return !std::holds_alternative<test::Empty>(test) && !std::holds_alternative<test::NotEmpty>(test);
}

struct Retype {
  std::string_view field;
  const FieldType& to;
  bool class_changes;
  const TableDef& after;
  std::vector<Variable> variables;
};

// Whether the find compares the field in a way that means something else once the field is of
// another class: "more than 19000" compared as text selects other records than as a number. Only
// the empty and not-empty tests mean the same of every class. A criterion through a relationship
// tests a field of the other table, which this change leaves as it was.
bool loses_meaning(const Find& find, const Retype& r) {
  if (!r.class_changes) return false;
  return std::any_of(find.requests.begin(), find.requests.end(), [&](const FindRequest& request) {
    return std::any_of(request.criteria.begin(), request.criteria.end(),
                       [&](const Criterion& c) { return c.field == r.field && !c.via && class_dependent(c.test); });
  });
}

// A find that would select other records than it did is not carried: it goes, and whatever
// stands on it goes or is named with it.
std::optional<Find> convert_find(const Find& find, const Retype& r) {
  if (loses_meaning(find, r)) return std::nullopt;
  return retype_find(find, r.field, r.variables, r.to, r.after);
}

// What becomes of one design: kept as it was, rewritten, or deleted.
template <class Design>
struct Outcome {
  bool stands = true;
  bool changed = false;
  Design design;
};

Outcome<Report> retype_report(Report report, const Retype& r, std::string_view table,
                              const std::vector<std::string>& broken_finds) {
  Outcome<Report> out{true, false, report};
  Report& rep = out.design;
  if (rep.table != table) return out;
  const auto summary_fits = [&](const Total& cell) { return cell.field != r.field || type_gives(cell.summary, r.to); };
  if (auto* list = std::get_if<layout::List>(&rep.layout)) {
    out.changed |= drop_totals(list->totals, r.field, r.to);
  } else if (auto* cross = std::get_if<layout::Crosstab>(&rep.layout)) {
    out.changed |= drop_totals(cross->more, r.field, r.to);
    if (!summary_fits(cross->cell)) {
      if (cross->more.empty()) {
        out.stands = false;
      } else {
        cross->cell = cross->more.front();
        cross->more.erase(cross->more.begin());
        out.changed = true;
      }
    }
  } else if (auto* chart = std::get_if<layout::Chart>(&rep.layout)) {
    if (!summary_fits(chart->cell)) out.stands = false;
  }
  out.changed |= std::erase_if(rep.parameters,
                               [&](const Parameter& p) { return p.field == r.field && !type_asks(p.test, r.to); }) > 0;
  if (const auto* saved = std::get_if<records::Saved>(&rep.records)) {
    if (std::find(broken_finds.begin(), broken_finds.end(), saved->name) != broken_finds.end()) out.stands = false;
  } else if (auto* only = std::get_if<records::Only>(&rep.records)) {
    if (find_names_field(only->find, r.field)) {
      auto converted = convert_find(only->find, r);
      if (!converted) {
        out.stands = false;
      } else if (*converted != only->find) {
        only->find = std::move(*converted);
        out.changed = true;
      }
    }
  }
  return out;
}

Outcome<Query> retype_query(Query query, const Retype& r) {
  Outcome<Query> out{true, false, query};
  Query& q = out.design;
  out.changed |= drop_totals(q.summaries, r.field, r.to);
  if (q.find && find_names_field(*q.find, r.field)) {
    auto converted = convert_find(*q.find, r);
    if (!converted) {
      out.stands = false;
    } else if (*converted != *q.find) {
      q.find = std::move(*converted);
      out.changed = true;
    }
  }
  return out;
}

struct Sides {
  const TableDef& before;
  const TableDef& after;
  Decides was;
  Decides now;
  FieldAt at;

  // A step of this field that worked and no longer does; a step broken already is left to its owner.
  bool breaks(const Step& step) const {
    return step_uses_field(step, at) && step_fits(step, before, was) && !step_fits(step, after, now);
  }
  bool stops_deciding(const std::string& formula) const { return was(formula) && !now(formula); }
};

// One design as the new type leaves it.
struct Settled {
  DesignPlace place;
  std::int64_t id;
  bool stands;
  bool changed;
  std::string text;  // the new definition, when it changed
};

template <class Design>
Settled settled(DesignPlace place, std::int64_t id, const Outcome<Design>& o) {
  return {place, id, o.stands, o.changed, o.stands && o.changed ? design_text(o.design) : std::string()};
}

ChangeUse named_use(std::string_view key, std::string_view kind, const std::string& name) {
  return {fmt::format("the {} '{}'", kind, name), said(key, {{"name", name}})};
}

// A design that stays but runs a saved find the change deletes: its step would find nothing to
// run, so the person is told with the plan, not only when the step next runs.
velk::Expected<void, CoreError> name_runners_of(const Connection& db, std::string_view table, const std::string& find,
                                                const std::vector<std::string>& reports_gone,
                                                std::vector<ChangeUse>& uses) {
  auto usage = find_usage_of(db, table, find, std::nullopt);
  if (!usage) return std::unexpected(usage.error());
  const auto runner = [&](std::string_view key, std::string_view how, const std::string& name) {
    uses.push_back({fmt::format(fmt::runtime(how), name, find), said(key, {{"name", name}, {"find", find}})});
  };
  for (const std::string& report : usage->reports) {
    if (std::find(reports_gone.begin(), reports_gone.end(), report) != reports_gone.end()) continue;
    runner("change.use.reportRunsFind", "the report '{}', whose buttons run the saved find '{}'", report);
  }
  for (const std::string& form : usage->forms) {
    runner("change.use.formRunsFind", "the form '{}', whose buttons run the saved find '{}'", form);
  }
  for (const std::string& macro : usage->macros) {
    runner("change.use.macroRunsFind", "the macro '{}', which runs the saved find '{}'", macro);
  }
  return {};
}

struct RetypedDesigns {
  std::vector<Settled> designs;
  std::vector<ChangeUse> uses;  // finds that break, reports and worksheets that break or change
};

velk::Expected<RetypedDesigns, CoreError> retype_designs(const Connection& db, const Retype& r) {
  const std::string_view table = r.after.ident;
  RetypedDesigns out;
  std::vector<std::string> broken;
  auto finds = stored_finds(db, table);
  if (!finds) return std::unexpected(finds.error());
  for (const auto& find : *finds) {
    if (!find_names_field(find.design, r.field)) continue;
    auto converted = convert_find(find.design, r);
    if (!converted) {
      broken.push_back(find.name);
      out.uses.push_back(named_use("change.use.find", "saved find", find.name));
    }
    const Outcome<Find> o{converted.has_value(), converted && *converted != find.design,
                          converted.value_or(find.design)};
    out.designs.push_back(settled(DesignPlace::finds, find.id, o));
  }
  auto sides = read_relationship_sides(db);
  if (!sides) return std::unexpected(sides.error());
  auto reports = stored_reports(db);
  if (!reports) return std::unexpected(reports.error());
  std::vector<std::string> reports_gone;
  for (const auto& report : *reports) {
    if (!report_reads_field(report.design, table, r.field, broken, *sides)) continue;
    Outcome<Report> o = retype_report(report.design, r, table, broken);
    // What the carrying left must still pass the checks of a run over the new definition.
    if (Report carried = o.design; o.stands && carried.table == table && !check_report(carried, r.after))
      o.stands = false;
    if (!o.stands) reports_gone.push_back(report.name);
    if (!o.stands || o.changed) out.uses.push_back(named_use("change.use.report", "report", report.name));
    out.designs.push_back(settled(DesignPlace::reports, report.id, o));
  }
  auto queries = stored_queries(db);
  if (!queries) return std::unexpected(queries.error());
  for (const auto& query : *queries) {
    if (query.design.table != table || !query_uses_field(query.design, r.field)) continue;
    Outcome<Query> o = retype_query(query.design, r);
    if (o.stands && !check_query(o.design, r.after)) o.stands = false;
    if (!o.stands || o.changed) out.uses.push_back(named_use("change.use.worksheet", "worksheet", query.name));
    out.designs.push_back(settled(DesignPlace::queries, query.id, o));
  }
  for (const std::string& find : broken) {
    if (auto named = name_runners_of(db, table, find, reports_gone, out.uses); !named) {
      return std::unexpected(named.error());
    }
  }
  return out;
}

velk::Expected<void, CoreError> carry_designs(ChangeRun& run, const Retype& r) {
  auto planned = retype_designs(run.db(), r);
  if (!planned) return std::unexpected(planned.error());
  for (const Settled& d : planned->designs) {
    if (!d.stands) {
      if (auto done = delete_design(run, d.place, d.id); !done) return done;
    } else if (d.changed) {
      if (auto done = store_design(run, d.place, d.id, d.text); !done) return done;
    }
  }
  return {};
}

velk::Expected<Retype, CoreError> retype_of(const Connection& db, const TableDef& after, std::string_view field,
                                            const FieldType& from, const FieldType& to) {
  auto variables = read_variables(db, after.ident);
  if (!variables) return std::unexpected(variables.error());
  return Retype{field, to, type_class(from) != type_class(to), after, std::move(*variables)};
}

velk::Expected<void, CoreError> carry_highlights(ChangeRun& run, const Sides& s) {
  for (const FieldDef& f : s.after.fields) {
    if (f.ident == s.at.field || f.formatting.empty()) continue;
    std::vector<Highlight> kept = f.formatting;
    std::erase_if(kept, [&](const Highlight& h) { return s.stops_deciding(h.when); });
    if (kept.size() == f.formatting.size()) continue;
    std::optional<std::string> stored;
    if (!kept.empty()) stored = json::to_text(kept);
    if (auto done = run.run("UPDATE _sys_field_meta SET formatting = ?3 WHERE table_ident = ?1 AND field_ident = ?2",
                            s.after.ident, f.ident, stored);
        !done) {
      return done;
    }
  }
  return {};
}

velk::Expected<void, CoreError> carry_steps(ChangeRun& run, const Sides& s) {
  auto forms = stored_forms(run.db());
  if (!forms) return std::unexpected(forms.error());
  for (auto& form : *forms) {
    if (form.table != s.after.ident) continue;
    bool changed = false;
    for (Item& item : form.design.items) {
      auto* button = std::get_if<item::Button>(&item);
      if (button == nullptr) continue;
      if (std::erase_if(button->steps, [&](const Step& step) { return s.breaks(step); }) > 0) changed = true;
      // A button that lost every step has nothing left to do.
    }
    if (!changed) continue;
    std::erase_if(form.design.items, [](const Item& item) {
      const auto* b = std::get_if<item::Button>(&item);
      return b != nullptr && b->steps.empty();
    });
    if (auto done = store_design(run, DesignPlace::forms, form.id, design_text(form.design)); !done) return done;
  }
  auto macros = stored_macros(run.db(), s.after.ident);
  if (!macros) return std::unexpected(macros.error());
  for (auto& macro : *macros) {
    if (std::erase_if(macro.design.steps, [&](const Step& step) { return s.breaks(step); }) == 0) continue;
    if (auto done = store_design(run, DesignPlace::macros, macro.id, design_text(macro.design)); !done) return done;
  }
  return {};
}

// A row filter that no longer decides would let records through at random; 'false' lets none
// through until someone sets it again.
velk::Expected<void, CoreError> carry_row_filters(ChangeRun& run, const Sides& s) {
  auto stmt = run.db().prepare(
      "SELECT role_id, row_filter FROM _sys_permissions WHERE table_ident = ?1 AND row_filter IS NOT NULL");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, s.after.ident);
  std::vector<std::int64_t> roles;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::string filter = stmt->column_text(1);
    if (record_filter_works(s.before, filter) && !record_filter_works(s.after, filter)) {
      roles.push_back(stmt->column_int64(0));
    }
  }
  for (std::int64_t role : roles) {
    if (auto done = run.run("UPDATE _sys_permissions SET row_filter = 'false' WHERE role_id = ?1 AND table_ident = ?2",
                            role, s.after.ident);
        !done) {
      return done;
    }
  }
  return {};
}

}  // namespace

bool type_changed(const FieldType& from, const FieldType& to) { return !(from == to); }

velk::Expected<std::vector<ChangeUse>, CoreError> retyped_design_uses(const Connection& db, const TableDef& after,
                                                                      std::string_view field, const FieldType& from,
                                                                      const FieldType& to) {
  if (!type_changed(from, to)) return std::vector<ChangeUse>{};
  auto r = retype_of(db, after, field, from, to);
  if (!r) return std::unexpected(r.error());
  auto planned = retype_designs(db, *r);
  if (!planned) return std::unexpected(planned.error());
  return std::move(planned->uses);
}

velk::Expected<void, CoreError> carry_type_change(ChangeRun& run, const TableDef& before, const TableDef& after,
                                                  std::string_view field, const FieldType& from, const FieldType& to) {
  if (!type_changed(from, to)) return {};
  auto r = retype_of(run.db(), after, field, from, to);
  if (!r) return std::unexpected(r.error());
  if (auto done = carry_designs(run, *r); !done) return done;
  const Sides s{before, after, decides_in(run.settings(), before), decides_in(run.settings(), after),
                FieldAt{before, field, run.settings().reads}};
  if (auto done = carry_highlights(run, s); !done) return done;
  if (auto done = carry_steps(run, s); !done) return done;
  return carry_row_filters(run, s);
}

}  // namespace velk::core::design_store
