// The records of one page: read by the page's own sorted statement, sliced from a kept order, or,
// for a page that waited for its order with the engine's lock let go, read at that order's state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/found_orders/id_places.hpp"
#include "core/data/reading/read_memo.hpp"
#include "core/data/reading/row.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/find/find_sql.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// What a page's records are read from: the caller's visible definition, the quoted reading
// source, the find's records within the row filter, and whether the table has the audit columns.
struct PageSource {
  TableDef visible;
  std::string name;
  FindSql records;
  bool audit = false;
};

// Where a page stands in its own sorted statement: `n` records past the first `m` in `terms`,
// which run backwards from the end when `backwards`.
struct PagePlace {
  std::vector<std::string> terms;
  std::uint64_t n = 0;
  std::uint64_t m = 0;
  bool backwards = false;
};

// The text of a page's own statement over `records` in `terms`: the records' parameters, then its
// limit and offset.
std::string page_rows_sql(const PageSource& source, const FindSql& records, const std::vector<std::string>& terms);

// The page's records by its own statement, in forwards order however they were read; `sql` is
// that statement's text (page_rows_sql of the source's records and the place's terms) where kept.
velk::Expected<std::vector<Row>, CoreError> read_page_rows(const Connection& db, const PageSource& source,
                                                           const PagePlace& place, KeptStatements* statements,
                                                           const std::string* sql = nullptr);

// The page's records by its own statement `sql` (page_rows_sql), read forwards, laid out as the
// compact text of their array (lay_out_rows).
velk::Expected<std::string, CoreError> lay_out_page_rows(const Connection& db, const PageSource& source,
                                                         const PagePlace& place, KeptStatements* statements,
                                                         const std::string& sql);

// The page's records by its own statement, in id order from `mark` on: `place.m` is the number of
// records past the mark's place (IdPlaces), and `place.terms` are those of id order.
velk::Expected<std::vector<Row>, CoreError> read_page_from_mark(const Connection& db, const PageSource& source,
                                                                const IdMark& mark, const PagePlace& place,
                                                                KeptStatements* statements);

// The records of the page of `size` at `offset` from `order`, when it serves the page's forwards
// `terms` and was read with this `total`; none when it does not, or when the file moved under it.
velk::Expected<std::optional<std::vector<Row>>, CoreError> page_from_order(
    const Connection& db, const PageSource& source, const FoundOrder& order, const std::vector<std::string>& terms,
    std::uint64_t total, std::uint64_t offset, std::uint64_t size, KeptStatements* statements);

// A page whose counts are read and whose records wait for the whole order a reading aside reads,
// from the very state the counts were read in.
struct PendingPage {
  RowPage page;  // without its records yet
  PageSource source;
  std::shared_ptr<OrderJob> order;    // awaited
  std::vector<std::string> forwards;  // the page's terms forwards, which the order must serve
  PagePlace place;                    // the page's own statement, should the order not serve it
  std::uint64_t size = 0;
};

// Waits for the order and reads the page's records on the reading aside's connection, in the
// state the order and the counts were read from: a slice of the order where it serves, else the
// page's own statement. Runs without the engine's lock and touches nothing of the engine's.
velk::Expected<RowPage, CoreError> finish_row_page(PendingPage pending);

}  // namespace velk::core::data
