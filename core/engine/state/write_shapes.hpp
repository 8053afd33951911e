// The design each commit of row edits reads before it writes, kept from one such commit of the
// engine's to the next while nothing else changes the file.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/writing/write_shape.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::engine {

// SQLite moves a connection's data version once for each commit of its own and once for each
// change by another connection it meets when it begins a transaction. A commit of row edits
// changes records, history, counters' state and the highest id, never a table's design; so a shape
// read in the transaction of one such commit still holds in the next one's when the version moved
// by that commit alone. Any other command that commits, anyone else's commit, a checkpoint that
// starts the log again, moves it past that, and every shape is read again.
class WriteShapes {
 public:
  // Around one command of the engine's entry: `own` for a commit of row edits that begins the
  // file's transaction itself (none is open around it), whose transaction no one else's can
  // roll back. Only such a commit keeps or uses what is kept.
  void begin_command(bool own);
  bool armed() const { return armed_; }
  // Inside that commit's transaction, with the write lock held: the kept shape of `table` when
  // the file is at the state it was kept for, else the one read now and kept. The pointer holds
  // until the command ends. Null when the version cannot be read: the caller reads the shape.
  velk::Expected<const data::WriteShape*, CoreError> shape(const Connection& db, std::string_view table,
                                                           KeptStatements* kept);
  // After the command, outside its transaction, `committed` when it answered (so its commit
  // ended well): the shapes hold at the version its own commit left, or at the one it began at
  // when it was refused and nothing moved; anything else lets them go.
  void end_command(const Connection& db, bool committed);
  // Around a run of requests sharing one write transaction, begun just before: its commits of row
  // edits keep and use the shapes as a commit of their own does, as none of the run changes a
  // design; the run's one commit moves the version by one, a run rolled back by none.
  void begin_run() { run_ = true; }
  bool in_run() const { return run_; }
  void end_run(const Connection& db, bool committed);

  // How many shapes were read from the file (tests tell a kept shape from a read one by it).
  std::size_t reads() const { return reads_; }

  // The most tables kept; past it they are all read again.
  static constexpr std::size_t most_tables = 64;

 private:
  void forget();

  bool armed_ = false;
  bool run_ = false;
  std::optional<unsigned> kept_at_;  // the data version the kept shapes hold at
  std::optional<unsigned> used_at_;  // the version the armed command's transaction began at
  std::map<std::string, data::WriteShape, std::less<>> shapes_;
  std::size_t reads_ = 0;
};

}  // namespace velk::core::engine
