// The kept copies of deleted records carried through the changes of their table's design.
#include "core/engine/commits/kept_copies_design.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/data/history/history_batch.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/data/writing/row_checks.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::engine {
namespace {

constexpr std::size_t copies_examples = 5;

std::optional<std::size_t> column_of(const RemovedRecord& copy, std::string_view name) {
  const auto at = std::ranges::find(copy.columns, name);
  if (at == copy.columns.end()) return std::nullopt;
  return static_cast<std::size_t>(at - copy.columns.begin());
}

// The places of the copies of the table that a restore would take: the newest of each id (an
// older copy of a record deleted, put back and deleted again is never taken).
std::vector<std::size_t> copies_of(const Engine& engine, std::string_view table) {
  std::vector<std::size_t> places;
  std::set<std::int64_t> met;
  for (std::size_t i = engine.recently_deleted.size(); i-- > 0;) {
    const DeletedRecord& kept = engine.recently_deleted[i];
    if (kept.table != table || kept.cannot_return || !met.insert(kept.id).second) continue;
    places.push_back(i);
  }
  std::ranges::reverse(places);
  return places;
}

CommandError copy_refusal(std::string text, Said said) {
  return CommandError::invalid(std::move(text)).with_said(std::move(said));
}

}  // namespace

velk::Expected<schema_change::RetypeTally, CoreError> tally_kept_copies(const Engine& engine, std::string_view table,
                                                                        const FieldDef& field, const FieldType& to) {
  schema_change::RetypeTally tally;
  if (!data::is_stored_field(field) || same_storage(field.field_type, to)) return tally;
  // Repeats among deleted records stop nothing: the unique field refuses the one put back.
  const schema_change::ColumnRetype retype{field.ident, field.field_type, to, field.display_name, false, {}};
  std::set<std::string> seen;
  for (const std::size_t i : copies_of(engine, table)) {
    auto copy = removed_record_from_text(engine.recently_deleted[i].record_json);
    if (!copy) continue;
    const auto at = column_of(*copy, field.ident);
    if (!at) continue;
    auto converted = schema_change::retype_value(retype, copy->id, copy->values[*at], tally, seen);
    if (!converted) return std::unexpected(converted.error());
  }
  return tally;
}

velk::Expected<schema_change::RetypeTally, CoreError> carry_field_change(Engine& engine, const TableDef& table,
                                                                         const FieldDef& before,
                                                                         const std::optional<FieldDef>& after,
                                                                         const Caller& author) {
  schema_change::RetypeTally tally;
  const bool was_stored = data::is_stored_field(before);
  const bool stored = after && data::is_stored_field(*after);
  if (!was_stored && !stored) return tally;
  if (was_stored && stored && same_storage(before.field_type, after->field_type)) return tally;
  const std::vector<std::size_t> places = copies_of(engine, table.ident);
  if (places.empty()) return tally;

  const Connection& db = engine.database.connection;
  const std::string name = after ? after->display_name : before.display_name;
  std::optional<schema_change::ColumnRetype> retype;
  if (was_stored && stored)
    retype = schema_change::ColumnRetype{before.ident, before.field_type, after->field_type, name, false, {}};
  std::optional<data::HistoryBatch> history;
  std::string stamped_at;
  std::set<std::string> seen;
  struct Carried {
    std::size_t place;
    std::string record_json;
    std::optional<CommandError> cannot_return;
  };
  std::vector<Carried> carried;
  for (const std::size_t place : places) {
    const DeletedRecord& kept = engine.recently_deleted[place];
    auto copy = removed_record_from_text(kept.record_json);
    if (!copy) continue;
    const auto at = column_of(*copy, before.ident);
    if (!was_stored) {
      // A worked-out field that now holds typed-in values: the table's records keep what the
      // formula worked out for them, which was never kept for a deleted one.
      carried.push_back(
          {place, kept.record_json,
           copy_refusal(fmt::format("record {} in '{}' can no longer be put back — '{}' has held typed-in values "
                                    "since it was deleted, and what its formula worked out for it then was not kept",
                                    kept.id, table.display_name, name),
                        said("undelete.neverKept",
                             {{"id", std::to_string(kept.id)}, {"table", table.display_name}, {"field", name}}))});
      continue;
    }
    if (!at) continue;
    if (!stored) {
      // Dropped, or worked out from now on: the copy no longer holds it.
      copy->columns.erase(copy->columns.begin() + static_cast<std::ptrdiff_t>(*at));
      copy->values.erase(copy->values.begin() + static_cast<std::ptrdiff_t>(*at));
      carried.push_back({place, removed_record_text(*copy), std::nullopt});
      continue;
    }
    const std::uint64_t lost_before = tally.lost;
    auto converted = schema_change::retype_value(*retype, copy->id, copy->values[*at], tally, seen);
    if (!converted) return std::unexpected(converted.error());
    copy->values[*at] = std::move(*converted);
    std::optional<CommandError> cannot_return;
    if (tally.lost > lost_before) {
      // Emptied as a record of the table is: a new version, stamped, and a line of history.
      if (const auto v = column_of(*copy, "_version")) {
        if (const auto* n = std::get_if<std::int64_t>(&copy->values[*v])) copy->values[*v] = *n + 1;
      }
      const auto updated_at = column_of(*copy, "_updated_at");
      const auto updated_by = column_of(*copy, "_updated_by");
      if (updated_at && updated_by) {
        if (stamped_at.empty()) {
          auto now = db.first_text("SELECT datetime('now')");
          if (!now) return std::unexpected(CoreError(now.error()));
          stamped_at = now->value_or("");
        }
        copy->values[*updated_at] = stamped_at;
        copy->values[*updated_by] = author.name;
      }
      if (!history) {
        auto keeps = data::has_history_table(db);
        if (!keeps) return std::unexpected(keeps.error());
        if (*keeps) {
          auto started = data::HistoryBatch::start(db, table.ident, author);
          if (!started) return std::unexpected(started.error());
          history.emplace(std::move(*started));
        }
      }
      if (history) {
        auto noted = history->note_change(copy->id, before.ident, tally.emptied.back().old_value, std::nullopt,
                                          data::ChangeKind::changed);
        if (!noted) return std::unexpected(noted.error());
      }
      if (after->required) {
        const std::string holds = type_plural(after->field_type);
        cannot_return = copy_refusal(
            fmt::format("record {} in '{}' can no longer be put back — its '{}' could not be held as {} and was "
                        "left empty, and the field is required",
                        kept.id, table.display_name, name, holds),
            add_said_part(said("undelete.requiredLost",
                               {{"id", std::to_string(kept.id)}, {"table", table.display_name}, {"field", name}}),
                          "holds", holds, holds_said(after->field_type)));
      }
    }
    carried.push_back({place, removed_record_text(*copy), std::move(cannot_return)});
  }
  if (history) {
    auto finished = history->finish();
    history.reset();
    if (!finished) return std::unexpected(finished.error());
  }
  for (Carried& c : carried) {
    DeletedRecord& kept = engine.recently_deleted[c.place];
    kept.record_json = std::move(c.record_json);
    if (c.cannot_return) kept.cannot_return = std::move(c.cannot_return);
  }
  return tally;
}

void add_copies_tally(std::uint64_t& kept, std::uint64_t& lost, std::vector<std::string>& examples,
                      const schema_change::RetypeTally& copies) {
  kept += copies.kept;
  lost += copies.lost;
  for (const std::string& example : copies.examples) {
    if (examples.size() >= copies_examples) break;
    examples.push_back(example);
  }
}

std::optional<CommandError> design_left_copy(const TableDef& def, const RemovedRecord& copy) {
  for (const std::string& column : copy.columns) {
    if (is_system_column(column)) continue;
    const bool holds = std::ranges::any_of(
        def.fields, [&](const FieldDef& f) { return f.ident == column && data::is_stored_field(f); });
    if (holds) continue;
    return CommandError::invalid(fmt::format("record {} in '{}' can no longer be put back — the design of '{}' has "
                                             "changed since it was deleted, and the record no longer fits it",
                                             copy.id, def.display_name, def.display_name))
        .with_said(said("undelete.designChanged", {{"id", std::to_string(copy.id)}, {"table", def.display_name}}));
  }
  return std::nullopt;
}

}  // namespace velk::core::engine
