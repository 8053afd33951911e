// Table totals by the state of the file: named by SQLite's snapshot of the log, carried by commits.
#include "core/data/found_orders/table_totals.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace velk::core::data {

static_assert(sizeof(sqlite3_snapshot) == std::tuple_size_v<decltype(FileState::bytes)>,
              "a file state holds the whole of SQLite's snapshot");

std::optional<FileState> file_state(const Connection& db) {
  if (!db.in_transaction() || sqlite3_txn_state(db.handle(), "main") == SQLITE_TXN_WRITE) return std::nullopt;
  sqlite3_snapshot* snapshot = nullptr;
  const int rc = sqlite3_snapshot_get(db.handle(), "main", &snapshot);
  std::optional<FileState> state;
  if (rc == SQLITE_OK && snapshot != nullptr) {
    state.emplace();
    std::memcpy(state->bytes.data(), snapshot, state->bytes.size());
  }
  if (snapshot != nullptr) sqlite3_snapshot_free(snapshot);
  return state;
}

std::optional<std::uint64_t> TableTotals::total(const FileState& state, std::string_view table) const {
  std::lock_guard hold(guard_);
  // The newest states are the ones read, so the search starts there.
  auto it = std::find_if(states_.rbegin(), states_.rend(), [&](const AtState& kept) { return kept.state == state; });
  if (it == states_.rend()) return std::nullopt;
  auto found = it->totals.find(table);
  if (found == it->totals.end()) return std::nullopt;
  return found->second;
}

TableTotals::AtState* TableTotals::find_state(const FileState& state) {
  auto it = std::find_if(states_.rbegin(), states_.rend(), [&](const AtState& kept) { return kept.state == state; });
  return it == states_.rend() ? nullptr : &*it;
}

TableTotals::AtState& TableTotals::at(const FileState& state) {
  if (AtState* kept = find_state(state)) return *kept;
  if (states_.size() >= most_states) states_.pop_front();
  return states_.emplace_back(AtState{state, {}, {}, std::nullopt, std::nullopt});
}

const TableTotals::TableRows* TableTotals::rows_after(const AtState& kept, std::string_view table) const {
  if (!kept.next || kept.next->forked) return nullptr;
  auto rows = kept.next->tables.find(table);
  return rows == kept.next->tables.end() ? nullptr : &rows->second;
}

void TableTotals::keep(const FileState& state, std::string_view table, std::uint64_t total) {
  std::lock_guard hold(guard_);
  FileState now = state;
  // Each hop reaches a state made after the last, so the states kept bound the walk.
  for (std::size_t hop = 0; hop <= most_states; ++hop) {
    AtState& kept = at(now);
    kept.totals.insert_or_assign(std::string(table), total);
    const TableRows* rows = rows_after(kept, table);
    if (rows == nullptr || total + rows->inserted.size() < rows->removed) return;
    total = total + rows->inserted.size() - rows->removed;
    now = kept.next->after;
    if (const AtState* next = find_state(now); next != nullptr && next->totals.contains(table)) return;
  }
}

std::shared_ptr<const IdPlaces> TableTotals::places(const FileState& state, std::string_view table) const {
  std::lock_guard hold(guard_);
  auto it = std::find_if(states_.rbegin(), states_.rend(), [&](const AtState& kept) { return kept.state == state; });
  if (it == states_.rend()) return nullptr;
  auto found = it->places.find(table);
  return found == it->places.end() ? nullptr : found->second;
}

bool TableTotals::places_kept(std::string_view table) const {
  std::lock_guard hold(guard_);
  return std::ranges::any_of(states_, [&](const AtState& kept) { return kept.places.contains(table); });
}

void TableTotals::keep_places(const FileState& state, std::string_view table, std::shared_ptr<const IdPlaces> places) {
  FileState now = state;
  for (std::size_t hop = 0; hop <= most_states && places; ++hop) {
    TableRows rows;
    std::optional<std::uint64_t> total_next;
    {
      std::lock_guard hold(guard_);
      AtState& kept = at(now);
      kept.places.insert_or_assign(std::string(table), places);
      const TableRows* noted = rows_after(kept, table);
      if (noted == nullptr || !noted->removed_ids || noted->removed_ids->size() != noted->removed) return;
      rows = *noted;
      now = kept.next->after;
      if (const AtState* next = find_state(now)) {
        // Carried there already, by the commit itself or by another reader's walk.
        if (next->places.contains(table)) return;
        if (auto total = next->totals.find(table); total != next->totals.end()) total_next = total->second;
      }
    }
    // The marks are moved outside the guard: the readers of other connections need not wait for it.
    std::optional<IdPlaces> moved = carried(*places, rows.inserted, *rows.removed_ids);
    if (!moved || (total_next && moved->total != *total_next)) return;
    places = std::make_shared<const IdPlaces>(std::move(*moved));
  }
}

void TableTotals::carry(const FileState& before, const FileState& after, std::string_view table,
                        const CommitRows& rows) {
  std::shared_ptr<const IdPlaces> places_before;
  std::optional<std::uint64_t> total_after;
  {
    std::lock_guard hold(guard_);
    // Made when missing: a reader still reading at `before` keeps what it read there later.
    AtState& from = at(before);
    if (from.next && from.next->after != after) from.next->forked = true;
    if (!from.next) from.next = NextState{after, {}, false};
    TableRows noted{{rows.inserted.begin(), rows.inserted.end()}, rows.removed, std::nullopt};
    if (rows.removed_ids) noted.removed_ids.emplace(rows.removed_ids->begin(), rows.removed_ids->end());
    from.next->tables.insert_or_assign(std::string(table), std::move(noted));
    auto total = from.totals.find(table);
    // More removed than were there means the total was not what the commit met: it is not carried.
    if (!from.next->forked && total != from.totals.end() && total->second + rows.inserted.size() >= rows.removed) {
      total_after = total->second + rows.inserted.size() - rows.removed;
    }
    if (auto places = from.places.find(table); !from.next->forked && places != from.places.end()) {
      places_before = places->second;
    }
    // Making the state after may drop the oldest, `before` itself among them: all that is read of
    // `before` is read first.
    if (total_after) at(after).totals.insert_or_assign(std::string(table), *total_after);
  }
  if (!places_before || !rows.removed_ids || rows.removed_ids->size() != rows.removed) return;
  std::optional<IdPlaces> moved = carried(*places_before, rows.inserted, *rows.removed_ids);
  if (!moved || (total_after && moved->total != *total_after)) return;
  keep_places(after, table, std::make_shared<const IdPlaces>(std::move(*moved)));
}

std::uint64_t TableTotals::design_at(const FileState& state) {
  std::lock_guard hold(guard_);
  AtState& kept = at(state);
  if (!kept.design) kept.design = ++designs_;
  return *kept.design;
}

void TableTotals::carry_design(const FileState& before, const FileState& after) {
  std::lock_guard hold(guard_);
  auto from = std::find_if(states_.rbegin(), states_.rend(), [&](const AtState& kept) { return kept.state == before; });
  if (from == states_.rend() || !from->design) return;
  const std::uint64_t design = *from->design;
  // A reader may have numbered `after` already, before this carry came: either number names its design.
  AtState& to = at(after);
  if (!to.design) to.design = design;
}

void TableTotals::carry_coming() {
  std::lock_guard hold(guard_);
  ++coming_;
}

void TableTotals::carry_ended() {
  {
    std::lock_guard hold(guard_);
    --coming_;
  }
  carried_.notify_all();
}

void TableTotals::await_carry(std::chrono::microseconds most) const {
  std::unique_lock hold(guard_);
  carried_.wait_for(hold, most, [&] { return coming_ == 0; });
}

void TableTotals::clear() {
  std::lock_guard hold(guard_);
  states_.clear();
}

}  // namespace velk::core::data
