// Storing a relationship in _sys_relationships and its key pairs in _sys_relationship_fields.
#include "core/schema_change/store_relationship.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/design_store/stored_design.hpp"
#include "core/relate/join_index.hpp"
#include "core/relate/panel_sorts.hpp"
#include "core/relate/relationship_check.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema_change/remove_relationship.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {
namespace {

// Another relationship already joining the same two sides, either way round.
std::optional<std::string> twin_of(const std::vector<Related>& stored, const Relationship& rel) {
  for (const Related& other : stored) {
    const Relationship& r = other.relationship;
    if (r.name == rel.name) continue;
    if ((r.from == rel.from && r.to == rel.to) || (r.from == rel.to && r.to == rel.from)) return r.name;
  }
  return std::nullopt;
}

CoreError twin_refusal(const std::string& twin, const TableDef& from, const TableDef& to) {
  return refusal(fmt::format("'{0}' already joins '{1}' to '{2}' on those fields. One join is enough: a formula or a "
                             "panel can use '{0}' — or rename it, if the name is what you want to change.",
                             twin, from.display_name, to.display_name),
                 said("join.twin", {{"twin", twin}, {"from", from.display_name}, {"to", to.display_name}}));
}

velk::Expected<void, CoreError> insert_relationship(ChangeRun& run, const Relationship& rel) {
  auto insert =
      run.prepare("INSERT INTO _sys_relationships (name, from_table, to_table) VALUES (?1, ?2, ?3) RETURNING id");
  if (!insert) return std::unexpected(insert.error());
  insert->bind_all(rel.name, rel.from.table, rel.to.table);
  auto row = insert->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::unexpected(relationship_not_stored_error());
  const std::int64_t id = insert->column_int64(0);
  for (std::size_t i = 0; i < rel.from.fields.size(); ++i) {
    if (auto done = run.run("INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) "
                            "VALUES (?1, ?2, ?3, ?4)",
                            id, static_cast<std::int64_t>(i), rel.from.fields[i], rel.to.fields[i]);
        !done) {
      return done;
    }
  }
  return {};
}

// Forms and certificate reports with a panel on the relationship sorted by a field its far table lacks.
velk::Expected<void, CoreError> clear_stale_sorts(ChangeRun& run, const SavedJoin& join) {
  auto forms = stored_forms(run.db());
  if (!forms) return std::unexpected(forms.error());
  for (auto& form : *forms) {
    if (!clear_stale_panel_sorts(form.design.items, form.table, join)) continue;
    if (auto done = store_design(run, DesignPlace::forms, form.id, design_text(form.design)); !done) return done;
  }
  auto reports = stored_reports(run.db());
  if (!reports) return std::unexpected(reports.error());
  for (auto& report : *reports) {
    auto* certificate = std::get_if<layout::Certificate>(&report.design.layout);
    if (certificate == nullptr) continue;
    if (!clear_stale_panel_sorts(certificate->form.items, report.design.table, join)) continue;
    if (auto done = store_design(run, DesignPlace::reports, report.id, design_text(report.design)); !done) return done;
  }
  return {};
}

}  // namespace

CoreError relationship_not_stored_error() { return CoreError::invalid("the relationship was not stored"); }

velk::Expected<Related, CoreError> store_relationship(const Connection& db, const ChangeSettings& settings,
                                                      Relationship rel) {
  auto from = load_table_def(db, rel.from.table);
  if (!from) return std::unexpected(from.error());
  auto to = load_table_def(db, rel.to.table);
  if (!to) return std::unexpected(to.error());
  if (auto ok = check_relationship(rel, *from, *to); !ok) return std::unexpected(ok.error());
  auto stored = read_relationships(db);
  if (!stored) return std::unexpected(stored.error());
  if (auto twin = twin_of(*stored, rel)) return std::unexpected(twin_refusal(*twin, *from, *to));
  std::optional<Relationship> old;
  if (auto found = find_relationship(db, rel.name)) old = std::move(*found);

  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = delete_relationship_rows(*run, rel.name); !done) return std::unexpected(done.error());
  if (auto done = insert_relationship(*run, rel); !done) return std::unexpected(done.error());
  if (auto done = clear_stale_sorts(*run, SavedJoin{rel, *from, *to}); !done) return std::unexpected(done.error());
  // The answer is read inside the change, so a failure to read it leaves nothing stored behind an error.
  auto listed = read_relationships(db);
  if (!listed) return std::unexpected(listed.error());
  auto it = std::ranges::find_if(*listed, [&](const Related& r) { return r.relationship.name == rel.name; });
  if (it == listed->end()) return std::unexpected(relationship_not_stored_error());
  Related answer = std::move(*it);
  if (auto done = run->commit(); !done) return std::unexpected(done.error());

  ensure_join_index(db, rel.from);
  ensure_join_index(db, rel.to);
  if (old) {
    drop_join_index_if_unused(db, old->from);
    drop_join_index_if_unused(db, old->to);
  }
  return answer;
}

}  // namespace velk::core::schema_change
