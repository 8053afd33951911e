// A connection of its own put in a read transaction and shown to read the state of the starting
// connection, or moved to that state's snapshot when a commit came in between, so no commit can slip
// into what it reads.
#include "core/data/found_orders/reader_at_state.hpp"

#include <sqlite3.h>

#include <utility>

#include "core/db/sqlite/connection_setup.hpp"

namespace velk::core::data {
namespace {

// Frees a snapshot handle however the start ends.
struct HeldSnapshot {
  sqlite3_snapshot* snapshot = nullptr;
  HeldSnapshot() = default;
  HeldSnapshot(const HeldSnapshot&) = delete;
  HeldSnapshot& operator=(const HeldSnapshot&) = delete;
  ~HeldSnapshot() {
    if (snapshot != nullptr) sqlite3_snapshot_free(snapshot);
  }
};

// Whether `aside`, in a read transaction begun while the starting request's reading is open, reads
// the state that reading reads, when the request could take no snapshot. SQLite refuses one only
// while its log holds no frame (or the file keeps no log at all), so the request reads the database
// file alone, holding the log's reader lock 0. While that lock is held no checkpoint may copy frames
// into the file, so the file itself cannot change under the request, and a log once written cannot
// be restarted or cut back to nothing (that waits for every frame to be copied). So when `aside`
// too can take no snapshot, its log still holds no frame, no commit came in between, and it reads
// the same unchanged file. When it can take one, a commit wrote frames since the request's reading
// began, and the two states cannot be shown equal: the reading aside does not start. Without a log
// (a rollback journal) the request's shared lock keeps every writer from committing at all.
velk::Expected<void, CoreError> same_state_without_snapshot(const Connection& aside) {
  if (auto looked = aside.exec("SELECT 1 FROM sqlite_schema LIMIT 1"); !looked) {
    return std::unexpected(CoreError(looked.error()));
  }
  HeldSnapshot seen;
  const int rc = sqlite3_snapshot_get(aside.handle(), "main", &seen.snapshot);
  if (rc == SQLITE_OK) return std::unexpected(CoreError::invalid("the file changed since the reading began"));
  if (rc != SQLITE_ERROR) return std::unexpected(CoreError(aside.error_of(rc)));
  return {};
}

// Whether `aside`, its reading begun once the starting request's began, reads the state `wanted`
// names: the same round of the log and the same last frame, as no commit came in between. Opening
// the snapshot itself would do as well, but SQLite then waits for any checkpoint running to finish,
// its sync of the whole file included, and the starting request holds the engine's lock meanwhile.
velk::Expected<bool, CoreError> reads_the_snapshot(const Connection& aside, sqlite3_snapshot& wanted) {
  if (auto looked = aside.exec("SELECT 1 FROM sqlite_schema LIMIT 1"); !looked) {
    return std::unexpected(CoreError(looked.error()));
  }
  HeldSnapshot seen;
  const int rc = sqlite3_snapshot_get(aside.handle(), "main", &seen.snapshot);
  if (rc == SQLITE_ERROR) return false;  // its log holds no frame: restarted since
  if (rc != SQLITE_OK) return std::unexpected(CoreError(aside.error_of(rc)));
  return sqlite3_snapshot_cmp(seen.snapshot, &wanted) == 0;
}

}  // namespace

velk::Expected<Connection, CoreError> open_at_state(const Connection& db, const std::function<void()>& before_opening) {
  if (!db.in_transaction()) return std::unexpected(CoreError::invalid("a state is shared only within a reading"));
  const char* file = sqlite3_db_filename(db.handle(), "main");
  if (file == nullptr || *file == '\0') return std::unexpected(CoreError::invalid("the database has no file"));
  // SQLite takes no snapshot while its write-ahead log holds no frames, as on a file checkpointed
  // and not written since it was opened: the reading then starts without one and is shown to be at
  // the same state below.
  if (sqlite3_txn_state(db.handle(), "main") == SQLITE_TXN_WRITE) {
    return std::unexpected(CoreError::invalid("a state is shared only outside a write"));
  }
  HeldSnapshot held;
  if (const int rc = sqlite3_snapshot_get(db.handle(), "main", &held.snapshot); rc != SQLITE_OK && rc != SQLITE_ERROR) {
    return std::unexpected(CoreError(db.error_of(rc)));
  }
  if (before_opening) before_opening();
  auto opened = Connection::open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!opened) return std::unexpected(CoreError(opened.error()));
  if (auto ready = set_up_connection(*opened); !ready) return std::unexpected(std::move(ready.error()));
  // A first reading outside any transaction opens the write-ahead log, which the snapshot lives in.
  if (auto looked = opened->exec("SELECT 1 FROM sqlite_schema LIMIT 1"); !looked) {
    return std::unexpected(CoreError(looked.error()));
  }
  if (auto begun = opened->exec("BEGIN"); !begun) return std::unexpected(CoreError(begun.error()));
  if (held.snapshot == nullptr) {
    if (auto same = same_state_without_snapshot(*opened); !same) return std::unexpected(std::move(same.error()));
    return std::move(*opened);
  }
  const auto same = reads_the_snapshot(*opened, *held.snapshot);
  if (!same) return std::unexpected(same.error());
  if (*same) return std::move(*opened);
  // A commit came in between: the reading starts over at the snapshot itself.
  if (auto ended = opened->exec("COMMIT; BEGIN"); !ended) return std::unexpected(CoreError(ended.error()));
  if (const int rc = sqlite3_snapshot_open(opened->handle(), "main", held.snapshot); rc != SQLITE_OK) {
    return std::unexpected(CoreError(opened->error_of(rc)));
  }
  return std::move(*opened);
}

}  // namespace velk::core::data
