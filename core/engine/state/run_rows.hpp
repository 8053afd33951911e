// What the commits of row edits of a run (one_commit_run.hpp) did to their tables, one request
// after another, so that the run's one commit carries the tables' totals as a commit of each
// request's own would have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/found_orders/table_totals.hpp"

namespace velk::core::engine {

class RunRows {
 public:
  // One request's commit of row edits into `table`: the ids it inserted, how many records it
  // removed and, when `removed_known`, their ids.
  struct Rows {
    std::string table;
    std::vector<std::int64_t> inserted;
    std::uint64_t removed = 0;
    std::vector<std::int64_t> removed_ids;
    bool removed_known = true;
  };

  // From the run's first request until its commit ended.
  bool open() const { return open_; }
  // `changes`: the connection's count of changed rows as the run begins.
  void begin(std::int64_t changes) {
    open_ = true;
    notes_.clear();
    changes_at_begin_ = changes;
  }
  // How many were noted, where a request's own rows begin: a request that rolls back its work
  // takes its rows back to there.
  std::size_t noted() const { return notes_.size(); }
  void take_back(std::size_t to) {
    if (to < notes_.size()) notes_.resize(to);
  }
  // One request's commit: its rows where it was a commit of row edits, whether it changed records
  // and their history alone, and how many rows it changed.
  void note(std::optional<Rows> rows, bool records_alone, std::int64_t changed) {
    notes_.push_back(Note{std::move(rows), records_alone, changed});
  }
  // After the run's commit ended: carries each table's rows, and the design when every row the run
  // changed was a record's or its history's, from the state before the run to the state after it
  // when the commit is known to be the run's alone (`before` and `after`), and ends the run.
  // `changes`: the connection's count of changed rows now.
  void end(data::TableTotals& totals, const data::FileState* before, const data::FileState* after,
           std::int64_t changes);

 private:
  struct Note {
    std::optional<Rows> rows;
    bool records_alone = false;
    std::int64_t changed = 0;
  };
  bool open_ = false;
  std::int64_t changes_at_begin_ = 0;
  std::vector<Note> notes_;
};

}  // namespace velk::core::engine
