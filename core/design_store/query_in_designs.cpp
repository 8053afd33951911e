// Saved worksheets: the save with its rename carried through pins and designs, and their usage.
#include "core/design_store/query_in_designs.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/design_store/steps_in_designs.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/find/find_sql.hpp"
#include "core/json/json.hpp"
#include "core/query/query_check.hpp"
#include "core/query/query_pins.hpp"
#include "core/query/saved_queries.hpp"
#include "core/report/layout.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/unique_violation.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::design_store {
namespace {

bool rename_open_summary(std::vector<Step>& steps, std::string_view old_name, std::string_view new_name) {
  bool changed = false;
  for (Step& s : steps) {
    auto* open = s.as<step::OpenSummary>();
    if (open == nullptr || open->name != old_name) continue;
    open->name = std::string(new_name);
    changed = true;
  }
  return changed;
}

bool opens_query(const Form& form, std::string_view name) {
  return std::any_of(form.items.begin(), form.items.end(), [&](const Item& item) {
    const auto* button = std::get_if<item::Button>(&item);
    return button != nullptr && std::any_of(button->steps.begin(), button->steps.end(), [&](const Step& s) {
             const auto* open = s.as<step::OpenSummary>();
             return open != nullptr && open->name == name;
           });
  });
}

CoreError query_taken(std::string_view name) {
  return refusal(fmt::format("there is already a worksheet called '{}' — choose another name", name),
                 said("design.queryTaken", {{"name", std::string(name)}}));
}

}  // namespace

velk::Expected<void, CoreError> rename_query_in_designs(ChangeRun& run, std::string_view old_name,
                                                        std::string_view new_name) {
  return rewrite_steps_in_designs(
      run, [&](std::vector<Step>& steps) { return rename_open_summary(steps, old_name, new_name); });
}

velk::Expected<void, CoreError> save_query(const Connection& db, std::string_view given, const Query& query,
                                           const std::optional<std::string>& rename_from) {
  const std::string name(trim_white_space(given));
  if (name.empty()) return std::unexpected(refusal("a query needs a name", said("design.queryNeedsName")));
  auto def = load_table_def(db, query.table);
  if (!def) return std::unexpected(def.error());
  if (auto checked = check_query(query, *def); !checked) return checked;
  if (query.find) {
    if (auto keepable = check_find_keepable(*query.find); !keepable) return keepable;
  }
  const std::string definition = json::to_text(query);

  const ChangeSettings settings;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  const std::string old_name(rename_from ? trim_white_space(*rename_from) : std::string_view{});
  if (!old_name.empty()) {
    auto kept = query_name_taken(db, old_name);
    if (!kept) return std::unexpected(kept.error());
    if (!*kept) {
      return std::unexpected(refusal(fmt::format("there is no worksheet called '{}' to keep", old_name),
                                     said("design.noQueryKept", {{"name", old_name}})));
    }
    if (old_name != name) {
      auto taken = query_name_taken(db, name);
      if (!taken) return std::unexpected(taken.error());
      if (*taken) return std::unexpected(query_taken(name));
    }
    if (auto done = run->run("UPDATE _sys_queries SET name = ?2, definition = ?3, updated_at = datetime('now') "
                             "WHERE name = ?1",
                             old_name, name, definition);
        !done) {
      return std::unexpected(is_unique_violation(done.error()) ? query_taken(name) : done.error());
    }
    if (old_name != name) {
      if (auto done = rename_stored_pin(db, query_pin_key, old_name, name); !done) return done;
      if (auto done = rename_query_in_designs(*run, old_name, name); !done) return done;
    }
  } else {
    auto taken = query_name_taken(db, name);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) return std::unexpected(query_taken(name));
    if (auto done = run->run("INSERT INTO _sys_queries (name, definition) VALUES (?1, ?2)", name, definition); !done) {
      return std::unexpected(is_unique_violation(done.error()) ? query_taken(name) : done.error());
    }
  }
  return run->commit();
}

velk::Expected<QueryUsage, CoreError> query_usage_of(const Connection& db, std::string_view name,
                                                     const std::optional<std::set<std::string>>& readable) {
  const std::string_view wanted = trim_white_space(name);
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  auto forms = stored_forms(db);
  if (!forms) return std::unexpected(forms.error());
  sort_by_name(*forms);
  QueryUsage usage;
  for (const TableSummary& t : *tables) {
    if (readable && !readable->contains(t.ident)) continue;
    for (const auto& f : *forms) {
      if (f.table != t.ident || !opens_query(f.design, wanted)) continue;
      usage.forms.push_back({f.design.name, t.display_name});
    }
  }
  return usage;
}

}  // namespace velk::core::design_store
