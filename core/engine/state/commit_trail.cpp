// The states of the file around the engine's own commits, read in a moment's read transaction.
#include "core/engine/state/commit_trail.hpp"

#include <sqlite3.h>

#include "core/expected.hpp"

namespace velk::core::engine {

std::optional<CommitTrail::Step> CommitTrail::step(const Connection& db) {
  std::optional<FileState> state;
  unsigned int version = 0;
  if (!db.in_transaction() && db.exec("BEGIN")) {
    state = file_state(db);
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) state.reset();
    if (!db.exec("COMMIT") || db.in_transaction()) {
      velk::ignore(db.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
      state.reset();
    }
  }
  std::optional<Step> out;
  if (state && last_ && version == last_version_ + 1) out = Step{*last_, *state};
  last_ = state;
  last_version_ = version;
  return out;
}

}  // namespace velk::core::engine
