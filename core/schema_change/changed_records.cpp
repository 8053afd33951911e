// Records whose value a schema change replaced: their new version, stamp and history entries.
#include "core/schema_change/changed_records.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "core/data/history/history_batch.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/db/sqlite/quote.hpp"

namespace velk::core::schema_change {

bool holds_stamps(std::span<const std::string> columns) {
  return std::ranges::all_of(
      std::initializer_list<std::string_view>{"_created_at", "_created_by", "_updated_at", "_updated_by"},
      [&](std::string_view stamp) { return std::ranges::find(columns, stamp) != columns.end(); });
}

velk::Expected<void, CoreError> record_value_changes(ChangeRun& run, std::string_view table, std::string_view field,
                                                     std::span<const ValueChange> changes, bool stamped) {
  if (changes.empty()) return {};
  const Connection& db = run.db();
  const Caller& author = run.settings().author;
  auto keeps_history = has_history_table(db);
  if (!keeps_history) return std::unexpected(keeps_history.error());
  const std::string stamp = stamped ? ", \"_updated_at\" = datetime('now'), \"_updated_by\" = ?2" : "";
  auto update = run.prepare("UPDATE " + quote_ident(table) + " SET \"_version\" = \"_version\" + 1" + stamp +
                            " WHERE \"_id\" = ?1");
  if (!update) return std::unexpected(update.error());
  std::optional<HistoryBatch> history;
  if (*keeps_history) {
    if (auto step = run.step("INSERT INTO _sys_history"); !step) return std::unexpected(step.error());
    auto started = HistoryBatch::start(db, table, author);
    if (!started) return std::unexpected(started.error());
    history.emplace(std::move(*started));
  }
  for (const ValueChange& change : changes) {
    update->reset();
    update->bind(1, change.id);
    if (stamped) update->bind(2, author.name);
    if (auto done = update->run(); !done) return std::unexpected(CoreError(done.error()));
    if (history) {
      const std::optional<Value> after =
          change.new_value.is_null() ? std::nullopt : std::optional<Value>(change.new_value);
      auto noted = history->note_change(change.id, std::string(field), change.old_value, after, ChangeKind::changed);
      if (!noted) return std::unexpected(noted.error());
    }
  }
  if (history) {
    if (auto step = run.step("INSERT INTO _sys_history"); !step) return std::unexpected(step.error());
    if (auto done = history->finish(); !done) return std::unexpected(done.error());
  }
  return {};
}

}  // namespace velk::core::schema_change
