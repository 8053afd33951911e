// Carrying a run's row edits to the tables' totals at its one commit.
#include "core/engine/state/run_rows.hpp"

#include <map>

namespace velk::core::engine {

void RunRows::end(data::TableTotals& totals, const data::FileState* before, const data::FileState* after,
                  std::int64_t changes) {
  open_ = false;
  std::vector<Note> notes = std::move(notes_);
  notes_.clear();
  if (before == nullptr || after == nullptr) return;
  // The rows counted by the requests that kept their work are every row the run changed only when
  // nothing else wrote, and no request rolled back what it had written.
  std::int64_t counted = 0;
  bool records_alone = true;
  for (const Note& note : notes) {
    counted += note.changed;
    records_alone = records_alone && note.records_alone;
  }
  if (records_alone && counted == changes - changes_at_begin_) totals.carry_design(*before, *after);
  // A table's requests are joined in their order: their inserts and removals add up, and the ids
  // removed are known only when every request of the table knew its own.
  std::map<std::string, Rows, std::less<>> joined;
  for (Note& note : notes) {
    if (!note.rows) continue;
    Rows& rows = *note.rows;
    auto [it, made] = joined.try_emplace(rows.table);
    Rows& into = it->second;
    if (made) into.table = rows.table;
    into.inserted.insert(into.inserted.end(), rows.inserted.begin(), rows.inserted.end());
    into.removed += rows.removed;
    into.removed_ids.insert(into.removed_ids.end(), rows.removed_ids.begin(), rows.removed_ids.end());
    into.removed_known = into.removed_known && rows.removed_known;
  }
  for (const auto& [table, rows] : joined) {
    data::CommitRows commit{rows.inserted, rows.removed, std::nullopt};
    if (rows.removed_known) commit.removed_ids = rows.removed_ids;
    totals.carry(*before, *after, table, commit);
  }
}

}  // namespace velk::core::engine
