// The record totals of whole tables at given states of the file, and where their records stand in
// id order, shared by the engine's own connection and its read lanes, so that a page neither
// counts its table again after each commit nor steps over every record before it.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/found_orders/id_places.hpp"
#include "core/db/sqlite/connection.hpp"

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

// What one commit of row edits did to its table: the ids it inserted, how many records it removed
// and, where each is known, the ids of those.
struct CommitRows {
  std::span<const std::int64_t> inserted;
  std::uint64_t removed = 0;
  std::optional<std::span<const std::int64_t>> removed_ids;
};

// Totals are kept for the last few states only: readers read at the newest state or near it.
class TableTotals {
 public:
  static constexpr std::size_t most_states = 64;

  // The records of `table` at `state`, as counted or carried there.
  std::optional<std::uint64_t> total(const FileState& state, std::string_view table) const;
  // What a reader counted at `state`, carried on through the commits noted after it.
  void keep(const FileState& state, std::string_view table, std::uint64_t total);
  // Where the records of `table` stand in id order at `state`, as read or carried there.
  std::shared_ptr<const IdPlaces> places(const FileState& state, std::string_view table) const;
  // Whether places of `table` are kept at any state: a reader that finds none at its own reads a
  // state no carry reached, which a moment's later state may be.
  bool places_kept(std::string_view table) const;
  // What a reader read at `state`, carried on through the commits noted after it: a reading of a
  // large table's ids takes longer than the commits that come meanwhile, and what it kept for the
  // state it read would serve no later state if it were not moved on to the newest.
  void keep_places(const FileState& state, std::string_view table, std::shared_ptr<const IdPlaces> places);
  // One commit, and nothing else, took the file from `before` to `after`, changing `table`'s
  // records by `rows`. The table's total and places at `before`, where kept, hold at `after`
  // moved by them (the places only when every removed id is known); any other table's are not
  // known at `after` until read. The commit is noted at `before`, so what a reader keeps there
  // later is carried along it too.
  void carry(const FileState& before, const FileState& after, std::string_view table, const CommitRows& rows);
  // The design of the file at `state` (its tables' definitions, accounts, roles and grants) by a
  // number two states share only when nothing but commits of records came between them: the one
  // carried to it (carry_design), or a new one.
  std::uint64_t design_at(const FileState& state);
  // One commit of records alone, and nothing else, took the file from `before` to `after`: the two
  // have one design, where `before`'s was numbered.
  void carry_design(const FileState& before, const FileState& after);
  // Forgets every total.
  void clear();

  // From just before the engine's commit of row edits until its carry is kept: a reader that finds
  // nothing kept at its state meanwhile may be reading the state that commit made, and waits a
  // moment for the carry (await_carry) rather than reading the table again.
  void carry_coming();
  void carry_ended();
  // Returns once no carry is coming, or after `most`.
  void await_carry(std::chrono::microseconds most = std::chrono::milliseconds(5)) const;

 private:
  // What one carried commit did to one table, kept to carry later readings along it.
  struct TableRows {
    std::vector<std::int64_t> inserted;
    std::uint64_t removed = 0;
    std::optional<std::vector<std::int64_t>> removed_ids;
  };
  // The commit that took a state to the next, with the tables it changed; `forked` when two
  // commits were noted from one state, which a file never makes, so neither is followed.
  struct NextState {
    FileState after;
    std::map<std::string, TableRows, std::less<>> tables;
    bool forked = false;
  };
  struct AtState {
    FileState state;
    std::map<std::string, std::uint64_t, std::less<>> totals;
    std::map<std::string, std::shared_ptr<const IdPlaces>, std::less<>> places;
    std::optional<std::uint64_t> design;
    std::optional<NextState> next;
  };
  AtState& at(const FileState& state);                                             // under guard_, made when missing
  AtState* find_state(const FileState& state);                                     // under guard_, none when not kept
  const TableRows* rows_after(const AtState& kept, std::string_view table) const;  // under guard_

  mutable std::mutex guard_;    // guards states_ and coming_
  std::deque<AtState> states_;  // the most recently made last
  int coming_ = 0;              // carries coming
  std::uint64_t designs_ = 0;   // the last design numbered
  mutable std::condition_variable carried_;
};

// Marks a carry coming for as long as it lives.
class CarryComing {
 public:
  explicit CarryComing(TableTotals& totals) : totals_(totals) { totals_.carry_coming(); }
  ~CarryComing() { totals_.carry_ended(); }
  CarryComing(const CarryComing&) = delete;
  CarryComing& operator=(const CarryComing&) = delete;

 private:
  TableTotals& totals_;
};

}  // namespace velk::core::data
