// The related records a commit would leave matching nothing, counted as the related-records page
// counts them (its total, within the caller's sight of both tables, the join read once per
// relationship) before the write, and kept only where the write really took the join values away.
#include "core/engine/commits/commit_stranding.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "core/data/reading/related_rows.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

// This table's side of a relationship when it is the "one" side of a join with another table.
const Side* one_side_here(const Related& r, const std::string& table) {
  const Relationship& rel = r.relationship;
  if (rel.from.table == rel.to.table) return nullptr;
  if (rel.from.table == table) return r.from_many == Several::one ? &rel.from : nullptr;
  if (rel.to.table == table) return r.to_many == Several::one ? &rel.to : nullptr;
  return nullptr;
}

// The record's stored join values; none when it is not there.
velk::Expected<std::optional<std::vector<SqlValue>>, CommandError> join_values(const Connection& db,
                                                                               const std::string& source,
                                                                               const std::vector<std::string>& fields,
                                                                               std::int64_t id) {
  std::vector<std::string> columns;
  for (const std::string& field : fields) columns.push_back(quote_ident(field));
  auto stmt =
      db.prepare(fmt::format("SELECT {} FROM {} WHERE {} = ?1", fmt::join(columns, ", "), source, quote_ident("_id")));
  if (!stmt) return std::unexpected(to_command_error(CoreError(stmt.error())));
  stmt->bind(1, id);
  auto row = stmt->step();
  if (!row) return std::unexpected(to_command_error(CoreError(row.error())));
  if (!*row) return std::optional<std::vector<SqlValue>>();
  std::vector<SqlValue> values;
  for (std::size_t i = 0; i < fields.size(); ++i) values.push_back(stored_value(*stmt, static_cast<int>(i)));
  return std::optional<std::vector<SqlValue>>(std::move(values));
}

bool worked_out(const TableDef& def, const std::vector<std::string>& fields) {
  return std::ranges::any_of(fields, [&](const std::string& ident) {
    const FieldDef* field = field_by_ident(def, ident);
    return field != nullptr && (field->calculated || field->summarises);
  });
}

}  // namespace

velk::Expected<std::vector<StrandWatch>, CommandError> watch_stranding(Engine& engine, const Caller& caller,
                                                                       const std::string& table,
                                                                       const std::vector<RowEdit>& edits) {
  const Connection& db = engine.database.connection;
  std::vector<StrandWatch> watched;
  const bool any =
      std::ranges::any_of(edits, [](const RowEdit& e) { return !std::holds_alternative<row_edit::Insert>(e); });
  if (!any) return watched;
  auto listed = read_relationships(db);
  if (!listed) return std::unexpected(to_command_error(listed.error()));
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(to_command_error(def.error()));
  auto source = read_source_name(db, table);
  if (!source) return std::unexpected(to_command_error(source.error()));
  auto near_sight = table_rights_for(engine, caller.user_id, caller.full_rights, table);
  if (!near_sight) return std::unexpected(near_sight.error());
  for (const Related& related : *listed) {
    const Side* side = one_side_here(related, table);
    if (side == nullptr) continue;
    const Relationship& rel = related.relationship;
    const std::string& far = rel.from.table == table ? rel.to.table : rel.from.table;
    // A far table the caller may not read is one they were never told of: nothing is said of it.
    if (!check_role_gate(engine, caller.user_id, caller.full_rights, CommandClass{ClassKind::ReadTable, far})) continue;
    auto far_sight = table_rights_for(engine, caller.user_id, caller.full_rights, far);
    if (!far_sight) return std::unexpected(far_sight.error());
    // A join the caller cannot follow at all (a key field hidden from them) counts nothing.
    auto counter = data::RelatedCounter::prepare(db, rel, table, *near_sight, *far_sight);
    if (!counter) continue;
    const bool moves = worked_out(*def, side->fields);
    for (std::size_t at = 0; at < edits.size(); ++at) {
      std::int64_t id = 0;
      bool deleting = false;
      if (const auto* d = std::get_if<row_edit::Delete>(&edits[at])) {
        id = d->id;
        deleting = true;
      } else if (const auto* u = std::get_if<row_edit::Update>(&edits[at])) {
        const bool names =
            std::ranges::any_of(side->fields, [&](const std::string& f) { return u->values.contains(f); });
        if (!names && !moves) continue;
        id = u->id;
      } else {
        continue;
      }
      auto related = counter->count(id);
      if (!related || *related == 0) continue;
      auto before = join_values(db, *source, side->fields, id);
      if (!before) return std::unexpected(before.error());
      if (!*before) continue;
      watched.push_back(StrandWatch{at, id, deleting, rel.name, far, side->fields, std::move(**before), *related});
    }
  }
  return watched;
}

velk::Expected<std::vector<StrandedRecords>, CommandError> stranded_after(Engine& engine, const std::string& table,
                                                                          std::vector<StrandWatch> watched) {
  std::vector<StrandedRecords> stranded;
  if (watched.empty()) return stranded;
  const Connection& db = engine.database.connection;
  auto source = read_source_name(db, table);
  if (!source) return std::unexpected(to_command_error(source.error()));
  for (StrandWatch& w : watched) {
    std::vector<std::string> changed;
    if (!w.deleting) {
      auto after = join_values(db, *source, w.fields, w.id);
      if (!after) return std::unexpected(after.error());
      for (std::size_t i = 0; i < w.fields.size(); ++i) {
        if (!*after || (**after)[i] != w.before[i]) changed.push_back(w.fields[i]);
      }
      if (changed.empty()) continue;
    }
    stranded.push_back(
        StrandedRecords{w.at, std::move(w.relationship), std::move(w.far_table), w.count, std::move(changed)});
  }
  return stranded;
}

CommandError stranding_refusal(std::vector<StrandedRecords> stranded) {
  std::uint64_t count = 0;
  for (const StrandedRecords& s : stranded) count += s.count;
  CommandError error = CommandError::conflict(
      fmt::format("saving this would leave {} related record{} matching nothing", count, count == 1 ? "" : "s"));
  error.with_said(said("record.strands", {{"count", std::to_string(count)}}));
  std::get<command_error::Conflict>(error.kind).stranded = std::move(stranded);
  return error;
}

}  // namespace velk::core::engine
