// Follows the commits of the engine's own connection, so that what a commit did to a table's
// total is carried from the state of the file before it to the state after it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/data/found_orders/table_totals.hpp"
#include "core/db/sqlite/connection.hpp"

namespace velk::core::engine {

class CommitTrail {
 public:
  // The states around one commit, with nothing else between them.
  struct Step {
    FileState before;
    FileState after;
  };

  // Under the engine's lock, just after a commit of `db` ended its transaction: the state it left
  // and the state the last commit noted here left, when that commit's state is the one this
  // commit began from. SQLite moves the connection's data version once for each commit of its
  // own and once for each change by another connection it meets, so a version one past the last
  // one noted means this commit alone came between; anything else (another connection's commit,
  // a commit of this connection not noted here) gives no step, and the next commit starts over.
  std::optional<Step> step(const Connection& db);

 private:
  std::optional<FileState> last_;
  std::uint32_t last_version_ = 0;
};

}  // namespace velk::core::engine
