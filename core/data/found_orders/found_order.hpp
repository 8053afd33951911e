// The sorted ids of a found set kept between readings: their key, reading them (whole, or a
// stretch of them where an index walks the order), and the records of a slice of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/data/reading/read_memo.hpp"
#include "core/data/reading/row.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/find/find_sql.hpp"
#include "core/schema/tables/sort_key.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// Names one found set in one sort: its reading source, its condition and the sort keys; the
// condition's parameters are kept beside it.
std::string found_order_key(std::string_view source_name, const FindSql& records, const std::vector<SortKey>& sort);

// Whether the kept order gives the records in the order of the forwards `terms`: it was read in
// those very terms, or collation and sort key agree on every text key.
bool order_serves(const FoundOrder& order, const std::vector<std::string>& terms);

// The found set an order is of: the table, its quoted reading source, the caller's visible
// definition and the records the find and the row filter select.
struct OrderSource {
  std::string_view table;
  std::string_view name;
  const TableDef& visible;
  const FindSql& records;
  // Its found_order_key for the sort asked, where the reading made it already; else made here.
  const std::string* key = nullptr;
};

// The memo's fact that SQLite walks the found set's order in `terms` along an index (rather than
// sorting it), as a page's reading learns it and asks it again.
std::string walked_fact(const OrderSource& source, const std::vector<std::string>& terms);

// The page an order is wanted for, and the found count it was read with.
struct OrderPage {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t total = 0;
};

// A stretch of an order an index walks, to be read for a deep page: where it is kept, its statement
// (the walk from the nearer end) and what that binds (the find's, then the limit and the offset),
// the terms and places it covers, and whether collation and sort key agree on it.
struct StretchRead {
  std::string key;
  std::vector<SqlValue> params;  // the find's, under which the stretch is kept
  std::string sql;
  std::vector<SqlValue> binds;
  bool backwards = false;  // read from the end, in the backwards terms
  std::vector<std::string> terms;
  bool collation = false;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t total = 0;
};
// The stretch's ids in the forwards order, read on `db` (any connection at the state it was planned at).
velk::Expected<std::vector<std::int64_t>, CoreError> read_stretch(const Connection& db, const StretchRead& stretch,
                                                                  KeptStatements* statements);
// Keeps the ids read, joined to the kept stretch of the same reading they border on, for the state
// of the file the memo shows; null when they do not fill the stretch (the found set moved under its count).
std::shared_ptr<const FoundOrder> keep_stretch(ReadMemo& memo, const StretchRead& stretch,
                                               std::vector<std::int64_t> ids);

// The kept order of the found set in `sort`: the whole order, or for `page` a kept stretch that
// holds it. When none serves and `read` allows, it is read now in the order a deep page takes
// (the collation where it serves, else the sort key): for a page of an order an index walks, a
// stretch around the page (joined to the kept one it borders on), else the whole order. Null
// when nothing may be kept: the reading reads the clock, chance or a reading view.
// Given `aside`, a whole order that is not read yet is neither read here nor waited for: its
// reading aside (started now, from the state `db` reads, when none is under way) is handed back
// there, awaited (OrderJob::await), with a null order; only when none can start aside is the
// order read here after all.
// Given `unread`, such an order is not waited for either: its reading aside is started (when none
// is under way) and left to go on, and `unread` is set with a null order, for a page that answers
// at once that its order is still being read; where none can start aside, as without it.
// Given `stretch_aside`, a stretch an index walks that is not kept is not read here either: its
// reading is handed back there with a null order, to be read beside the lock (read_stretch,
// keep_stretch).
velk::Expected<std::shared_ptr<const FoundOrder>, CoreError> found_order(
    const Connection& db, const OrderSource& source, const std::vector<SortKey>& sort, bool read, ReadMemo& memo,
    std::optional<OrderPage> page = std::nullopt, std::shared_ptr<OrderJob>* aside = nullptr, bool* unread = nullptr,
    std::optional<StretchRead>* stretch_aside = nullptr);

// Whether found ids or a record's place (`for_place`) in `sort` read the found set's whole order,
// or wait for its reading aside: it is neither kept whole nor, for a place, counted along an index
// that walks the order.
velk::Expected<bool, CoreError> reads_whole_order(const Connection& db, const OrderSource& source,
                                                  const std::vector<SortKey>& sort, ReadMemo& memo, bool for_place);

// For a page near the start of a large found set in `sort`, whose deep pages would read the whole
// order: starts reading that order aside (see ReadMemo::read_order_aside), so the deep page that
// follows waits at most for the rest of that reading instead of making it from its start.
velk::Expected<void, CoreError> read_order_aside(const Connection& db, const OrderSource& source,
                                                 const std::vector<SortKey>& sort, std::uint64_t total, ReadMemo& memo);

// The page's own order both ways: `forwards` in the order's direction and `backwards` against it,
// as a page near the start and one near the end read them.
struct PageTerms {
  const std::vector<std::string>& forwards;
  const std::vector<std::string>& backwards;
};

// An edge stretch not kept yet, to be read: where it is kept, its statement and what that binds,
// and the places it covers.
struct EdgeRead {
  std::string key;
  std::vector<SqlValue> params;  // the find's, under which the stretch is kept
  std::string sql;
  std::vector<SqlValue> binds;  // the find's, then the limit and the offset
  // Where the stretch may be read in parts (the table's own records, from the very edge): the same
  // reading within a range of ids (binds: the find's, the limit, the lowest and the highest id), the
  // largest id, and the best of the parts' ids (binds: their ids as a JSON list, then the limit).
  std::string part_sql;
  // The same reading with each record's values of the terms beside its id (`part_from` after the
  // select list), so the parts are merged by those values where they compare as SQLite's do.
  std::string part_from;
  // The same with a bound on the first term (the bound's parameter after the highest id), so each
  // part's sort keeps only the records at or before it; and the reading of one record's first term
  // by its id (after the find's), from which a sample gives that bound. Empty where the first term
  // takes no bound.
  std::string bounded_from;
  std::string sample_sql;
  std::string table;
  std::vector<std::string> part_terms;
  std::string largest_sql;
  std::string merge_sql;
  bool backwards = false;  // read from the end, in the backwards terms
  std::vector<std::string> terms;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t total = 0;
};

// For a page near either end of an order SQLite sorts (no index walks it), the stretch of that
// end: the first or the last ids of the order, as many as a page near that end can reach, read by
// the same bounded sort the page's own reading costs (the last ones in the `backwards` terms, from
// the end) and kept beside the deep orders in the forwards terms, so the pages that follow near
// that end are slices of it while the whole order is still being read aside. Gives the kept
// stretch that serves the page, none (null) where no stretch may serve it, or the read to make,
// on this connection or on another at its state, beside the engine's lock.
using EdgePlan = std::variant<std::shared_ptr<const FoundOrder>, EdgeRead>;
velk::Expected<EdgePlan, CoreError> plan_edge_stretch(const Connection& db, const OrderSource& source,
                                                      const std::vector<SortKey>& sort, const PageTerms& terms,
                                                      const OrderPage& page, ReadMemo& memo);
// For a deep page early in a large order SQLite sorts, whose whole order is not read yet (a jump
// from the first look to a place near the start): the stretch of the start that reaches past it,
// under the same key as the start's, read by the bounded sort in parts as the start's is. Only a
// page early enough that the parts' best together are far fewer than the order is served so;
// none (null) for any other. The stretch starts at the start, so it is read in the page's own
// `forwards` terms alone.
velk::Expected<EdgePlan, CoreError> plan_jump_stretch(const Connection& db, const OrderSource& source,
                                                      const std::vector<SortKey>& sort,
                                                      const std::vector<std::string>& forwards, const OrderPage& page,
                                                      ReadMemo& memo);
// The ids of the stretch, in the forwards order, read on `db` (any connection at the state it was
// planned at).
velk::Expected<std::vector<std::int64_t>, CoreError> read_edge(const Connection& db, const EdgeRead& edge,
                                                               KeptStatements* statements);
// The same ids, read in MemoLimits::edge_parts side by side where the edge and the table's size allow
// (EdgeRead::part_sql): each on a connection of its own at `db`'s state, the first on `db`, every part the bounded sort
// of one range of ids, then the best of all the parts' ids, which are the best of the whole found set.
velk::Expected<std::vector<std::int64_t>, CoreError> read_edge_in_parts(const Connection& db, const EdgeRead& edge,
                                                                        const MemoLimits& limits);
// Keeps the ids read, for the state of the file the memo shows; null when they do not fill the
// stretch (the found set moved under its count).
std::shared_ptr<const FoundOrder> keep_edge(ReadMemo& memo, const EdgeRead& edge, std::vector<std::int64_t> ids);

// The order kept for the found set in `sort`, whole or a stretch, without reading anything.
std::shared_ptr<const FoundOrder> kept_found_order(const OrderSource& source, const std::vector<SortKey>& sort,
                                                   ReadMemo& memo);

// The place of the record `id` in the found set's order in `sort` (none when the find leaves it
// out), counted along the index that walks the order as SQLite counts the records before it,
// without reading the order: for no sort key or one. Nothing when no index walks the order or
// the sort has more keys; the caller then reads the whole order.
velk::Expected<std::optional<std::optional<std::uint64_t>>, CoreError> place_by_count(const Connection& db,
                                                                                      const OrderSource& source,
                                                                                      const std::vector<SortKey>& sort,
                                                                                      std::int64_t id, ReadMemo& memo);

// The records of `ids` in that order, as a page reads them; none when one of them is gone.
velk::Expected<std::optional<std::vector<Row>>, CoreError> rows_of_ids(const Connection& db,
                                                                       std::string_view source_name,
                                                                       const TableDef& visible, bool audit,
                                                                       std::span<const std::int64_t> ids,
                                                                       KeptStatements* statements);

}  // namespace velk::core::data
