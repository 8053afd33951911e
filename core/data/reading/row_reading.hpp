// Reading a table's records as one caller may see them: pages, found ids and a record's place
// in a sorted found set, all narrowed by the caller's row filter and without hidden fields.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/data/writing/audit_columns.hpp"
#include "core/data/found_orders/found_order.hpp"
#include "core/data/reading/page_rows.hpp"
#include "core/data/reading/read_memo.hpp"
#include "core/data/reading/row.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/find/join_plan.hpp"
#include "core/schema/tables/sort_key.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

// A page holds at most this many records; a limit of 0 counts as 1.
inline constexpr std::uint32_t most_page_rows = 1000;

// The most ids one found_ids answer lists: about 20 MB of JSON, which still travels to a desk in
// one answer. A larger found set is refused rather than cut, so a loop never misses records.
inline constexpr std::uint64_t most_found_ids = 1'000'000;

// Where a record stands for a caller: in the found set (at a place, or left out by the find),
// outside the caller's row filter, missing, or not the record a link was made for.
namespace locate {
struct InFound {
  std::optional<std::uint64_t> place;
  bool operator==(const InFound&) const = default;
};
struct OutsideSight {
  bool operator==(const OutsideSight&) const = default;
};
struct Missing {
  bool given_out = false;  // the id was once given out in this table, so the record was deleted
  bool operator==(const Missing&) const = default;
};
struct NotTheOne {
  bool operator==(const NotTheOne&) const = default;
};
}  // namespace locate
using LocateOutcome = std::variant<locate::InFound, locate::OutsideSight, locate::Missing, locate::NotTheOne>;

// "_id", "_version", each visible field in order, then the four audit columns when asked; all quoted.
std::vector<std::string> row_select_list(const TableDef& visible, bool audit);

// The ORDER BY terms of the sort keys over the visible fields, then "_id" as the tie-break. Reading
// backwards turns every direction round. A key on a field the caller cannot see is refused as a
// field that does not exist.
velk::Expected<std::vector<std::string>, CoreError> order_by_terms(const TableDef& visible, std::string_view table,
                                                                   const std::vector<SortKey>& sort, bool force_key,
                                                                   std::uint64_t reach, bool backwards);
// The same order as order_by_terms by the sort key (`force_key`) forwards, in terms a bounded sort
// reads by comparing with the collation (key_order_by_collation), not by a key of every record.
velk::Expected<std::vector<std::string>, CoreError> key_order_terms_by_collation(const TableDef& visible,
                                                                                 std::string_view table,
                                                                                 const std::vector<SortKey>& sort);

// One result row of a statement selecting row_select_list.
velk::Expected<Row, CoreError> read_row(const Statement& stmt, const TableDef& visible, bool audit);
// Every result row of such a statement, stepped to its end, after `rows`.
velk::Expected<void, CoreError> read_rows(Statement& stmt, const TableDef& visible, bool audit, std::vector<Row>& rows);
// The same rows laid out as the compact text a vector of them is written as (an array of the
// text each Row is written as), after `text`: each record goes from the statement into the text
// with no Row between (lay_out_statement_row).
velk::Expected<void, CoreError> lay_out_rows(Statement& stmt, const TableDef& visible, bool audit, std::string& text);

// The caller's sight of the table and of every table the find reaches.
struct ReadSight {
  Sight sight;
  RelatedSights through;
};

// With a memo, the counts, the table's shape and statements are kept between readings, and a
// reading deep into a found set keeps its whole order, from which every later page, found ids
// and place of the same found set and sort are taken while the file stays unchanged.
velk::Expected<RowPage, CoreError> read_row_page(const Connection& db, std::string_view table, const Find& find,
                                                 const std::vector<SortKey>& sort, std::uint64_t offset,
                                                 std::uint32_t limit, const ReadSight& sight, ReadMemo* memo = nullptr);

// The counts a page of a large table needs and the memo does not keep: each statement with its
// parameters, to be counted beside the engine's lock at the state the page began in.
struct CountsAside {
  std::vector<std::pair<std::string, std::vector<SqlValue>>> counts;
};

// The stretch at an edge of an order SQLite sorts that a page of a large table reads its records
// from, to be read beside the engine's lock at the state the page began in: the sort costs a walk
// over every found record, however few it keeps.
struct EdgeAside {
  EdgeRead edge;
};

// The stretch of an order an index walks that a deep page of a large table reads its records from,
// to be read beside the engine's lock at the state the page began in: the walk to a deep place
// steps over every record before it.
struct StretchAside {
  StretchRead stretch;
};

// A page read whole, one left pending on the whole order a reading aside reads, or the counts or
// the edge stretch or deep stretch to make before it is read.
using PageReading = std::variant<RowPage, PendingPage, CountsAside, EdgeAside, StretchAside>;

// read_row_page with the memo, for a request that may wait for a reading aside with the engine's
// lock let go (ReadMemo::may_wait_aside): a deep page whose whole order is not read yet is not
// held up here, within the lock, but handed back pending, its counts read, for finish_row_page
// to complete once the lock is let go; with `counts_aside`, a page of a table that has at least
// MemoLimits::count_aside_from records by its largest id, and whose counts the memo does not
// keep, reads nothing more but hands back those counts (make_counts, keep_counts, then this again
// without); with `edges_aside`, such a page near either end of an order SQLite sorts, whose edge
// stretch is not kept, hands that stretch back to read (read_edge, keep_edge, then this again
// without); with `stretches_aside`, such a deep page of an order an index walks, whose stretch is
// not kept, hands that stretch back to read (read_stretch, keep_stretch, then this again without).
// Any other page is read whole, as read_row_page reads it.
// With `early`, a deep page whose whole order is being read aside (or starts to be now) waits for
// nothing: it comes back at once with its counts, no records and RowPage::order_reading.
// With `lay_out`, the answer is written as text at once: a page the memo keeps the texts of and
// that is read by its own statement forwards comes with its rows laid out (RowPage::rows_text).
struct AsideReadings {
  bool counts = false;
  bool edges = false;
  bool early = false;
  bool stretches = false;
  bool lay_out = false;
};
velk::Expected<PageReading, CoreError> start_row_page(const Connection& db, std::string_view table, const Find& find,
                                                      const std::vector<SortKey>& sort, std::uint64_t offset,
                                                      std::uint32_t limit, const ReadSight& sight, ReadMemo& memo,
                                                      AsideReadings aside);

// The counts, in their order, on `db`.
velk::Expected<std::vector<std::uint64_t>, CoreError> make_counts(const Connection& db, const CountsAside& counts);
// Keeps the counts made, for the state of the file they were made at, which the memo shows now.
void keep_counts(ReadMemo& memo, const CountsAside& counts, const std::vector<std::uint64_t>& made);

// Every found record in the sort order, read by one statement from first to last; `take` is handed
// the statement on each row, whose columns are those of row_select_list without the audit
// columns; the number of records taken. An export reads this way, so its cost grows with the
// records and not with their square, as a page-by-page reading's offsets would, and it reads
// each column straight from SQLite.
velk::Expected<std::uint64_t, CoreError> step_found_rows(
    const Connection& db, std::string_view table, const Find& find, const std::vector<SortKey>& sort,
    const ReadSight& sight, const std::function<velk::Expected<void, CoreError>(const Statement& row)>& take);

// Every id the find selects in the sort order; more than `most` is refused.
velk::Expected<std::vector<std::int64_t>, CoreError> list_found_ids(const Connection& db, std::string_view table,
                                                                    const Find& find, const std::vector<SortKey>& sort,
                                                                    const ReadSight& sight,
                                                                    std::uint64_t most = most_found_ids,
                                                                    ReadMemo* memo = nullptr);

// Whether list_found_ids or locate_in_found (`for_place`) with the memo read the found set's whole
// order (reads_whole_order): the long part of their answer on a large table.
velk::Expected<bool, CoreError> reads_whole_order(const Connection& db, std::string_view table, const Find& find,
                                                  const std::vector<SortKey>& sort, const ReadSight& sight,
                                                  ReadMemo& memo, bool for_place);

velk::Expected<LocateOutcome, CoreError> locate_in_found(const Connection& db, std::string_view table, std::int64_t id,
                                                         const Find& find, const std::vector<SortKey>& sort,
                                                         const ReadSight& sight, const std::optional<std::string>& made,
                                                         ReadMemo* memo = nullptr);

// The refusal of a found set larger than `most` ids.
CoreError too_many_ids_error(std::uint64_t most);

}  // namespace velk::core::data
