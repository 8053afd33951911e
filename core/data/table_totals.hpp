// The record totals of whole tables at given states of the file, shared by the engine's own
// connection and its read lanes, so that a page does not count its table again after each commit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/connection.hpp"

namespace velk::core::data {

// One committed state of the file, as the write-ahead log names it: every connection reading the
// same state names it with the same bytes, and a state named alike is the same state.
struct FileState {
  std::array<unsigned char, 48> bytes{};
  bool operator==(const FileState&) const = default;
};

// The state the transaction open on `db` reads, fixing it if nothing was read yet; none outside
// a transaction, inside one that writes, or where the log cannot name it (no log, or a log
// nothing was written to yet).
std::optional<FileState> file_state(const Connection& db);

// Totals are kept for the last few states only: readers read at the newest state or near it.
class TableTotals {
 public:
  static constexpr std::size_t most_states = 64;

  // The records of `table` at `state`, as counted or carried there.
  std::optional<std::uint64_t> total(const FileState& state, std::string_view table) const;
  // What a reader counted at `state`.
  void keep(const FileState& state, std::string_view table, std::uint64_t total);
  // One commit, and nothing else, took the file from `before` to `after`, adding `added` records
  // to `table` and removing `removed`. The table's total at `before`, where kept, holds at
  // `after` moved by those counts; any other table's total is not known at `after` until counted.
  void carry(const FileState& before, const FileState& after, std::string_view table, std::uint64_t added,
             std::uint64_t removed);
  // Forgets every total.
  void clear();

 private:
  struct AtState {
    FileState state;
    std::map<std::string, std::uint64_t, std::less<>> totals;
  };
  AtState& at(const FileState& state);  // under guard_, made when missing

  mutable std::mutex guard_;    // guards states_
  std::deque<AtState> states_;  // the most recently made last
};

}  // namespace velk::core::data
