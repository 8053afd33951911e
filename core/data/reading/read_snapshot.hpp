// One read transaction around a request that only reads records.
#pragma once

#include "core/data/reading/read_memo.hpp"
#include "core/db/sqlite/connection.hpp"

namespace velk::core::data {

// Every statement of the request sees one state of the file and the file's read lock is taken
// once instead of once a statement; the memo is checked against the file once for it. Nothing
// happens inside a transaction already open: that one's changes may yet be rolled back.
class ReadSnapshot {
 public:
  ReadSnapshot(const Connection& db, ReadMemo& memo);
  ~ReadSnapshot() { end(); }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // Ends the transaction now, once; the memo's end_snapshot() calls it for a request that goes on
  // reading elsewhere at the same state.
  void end();

 private:
  const Connection& db_;
  ReadMemo& memo_;
  bool began_ = false;
};

}  // namespace velk::core::data
