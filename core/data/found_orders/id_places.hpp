// Where a table's records stand in id order, every so many records, at one state of the file: a
// page deep in id order starts from the nearest mark instead of stepping over every record before
// it, so reading it costs what the page costs, not what the table holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// A place in id order: `below` records have an id smaller than `id`. It holds whether or not a
// record with that very id is there (still) at the state.
struct IdMark {
  std::int64_t id = 0;
  std::uint64_t below = 0;
  bool operator==(const IdMark&) const = default;
};

struct IdPlaces {
  std::vector<IdMark> marks;  // by id, the first at the first record, then about every `spacing`
  std::uint64_t total = 0;    // records in the table
  std::int64_t largest = 0;   // no record has a larger id
  std::uint64_t spacing = 1;
  // The mark a page at `offset` starts from: the last with `below` at or before it; none when no
  // mark is there.
  std::optional<IdMark> start_for(std::uint64_t offset) const;
  bool operator==(const IdPlaces&) const = default;
};

// Every record's id read once, in order, keeping a mark every `spacing` records.
velk::Expected<IdPlaces, CoreError> read_id_places(const Connection& db, std::string_view table, std::uint64_t spacing,
                                                   KeptStatements* statements);

// The places after one commit that inserted the records `inserted` (ids the table did not hold)
// and deleted `deleted` (each a record the table or the commit held), new marks set among the
// inserted ids past the largest; none when the counts cannot have been so.
std::optional<IdPlaces> carried(const IdPlaces& before, std::span<const std::int64_t> inserted,
                                std::span<const std::int64_t> deleted);

}  // namespace velk::core::data
