// Removing a relationship and, when asked, the designs that depend on it.
#include "core/schema_change/remove_relationship.hpp"

#include <string>

#include "core/design_store/reports_after_relationship.hpp"
#include "core/design_store/stored_grids.hpp"
#include "core/relate/join_index.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema_change/relationship_uses.hpp"

namespace velk::core::schema_change {
namespace {

velk::Expected<void, CoreError> take_dependants_away(ChangeRun& run, std::string_view name, RelationshipUses& uses) {
  for (const SummaryOver& use : uses.summaries) {
    if (auto done =
            run.run("DELETE FROM _sys_field_meta WHERE table_ident = ?1 AND field_ident = ?2", use.table, use.field);
        !done) {
      return done;
    }
  }
  if (!uses.summaries.empty()) {
    if (auto done = prune_grids(run); !done) return done;
  }
  if (auto done = clear_relationship_from_reports(run, name); !done) return done;
  for (FormUse& use : uses.forms) {
    std::erase_if(use.form.design.items, [&](const Item& item) { return item_on_relationship(item, name); });
    if (auto done = store_design(run, DesignPlace::forms, use.form.id, design_text(use.form.design)); !done) {
      return done;
    }
  }
  return {};
}

}  // namespace

velk::Expected<void, CoreError> delete_relationship_rows(ChangeRun& run, std::string_view name) {
  if (auto done = run.run("DELETE FROM _sys_relationship_fields WHERE relationship IN "
                          "(SELECT id FROM _sys_relationships WHERE name = ?1)",
                          std::string(name));
      !done) {
    return done;
  }
  return run.run("DELETE FROM _sys_relationships WHERE name = ?1", std::string(name));
}

velk::Expected<void, CoreError> remove_relationship(const Connection& db, const ChangeSettings& settings,
                                                    std::string_view name, bool take_dependants) {
  auto found = find_relationship(db, name);
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (!found) {
    // Rows the listing no longer shows (a table or key field gone), or none at all.
    if (auto done = delete_relationship_rows(*run, name); !done) return done;
    return run->commit();
  }
  auto uses = relationship_uses(db, name);
  if (!uses) return std::unexpected(uses.error());
  if (!take_dependants && !uses->empty()) {
    auto refused = in_use_refusal(db, name, *uses);
    return std::unexpected(refused ? std::move(*refused) : std::move(refused.error()));
  }
  if (auto done = take_dependants_away(*run, name, *uses); !done) return done;
  auto again = find_relationship(db, name);
  if (!again) return std::unexpected(again.error());
  if (auto done = delete_relationship_rows(*run, name); !done) return done;
  if (auto done = run->commit(); !done) return done;
  drop_join_index_if_unused(db, again->from);
  drop_join_index_if_unused(db, again->to);
  return {};
}

}  // namespace velk::core::schema_change
