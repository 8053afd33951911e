// A page's records by its own statement, from a kept order, and at the state of an order read aside.
#include "core/data/reading/page_rows.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "core/data/found_orders/found_order.hpp"
#include "core/data/found_orders/order_job.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/saturating_sum.hpp"

namespace velk::core::data {

std::string page_rows_sql(const PageSource& source, const FindSql& records, const std::vector<std::string>& terms) {
  const std::size_t k = records.params.size();
  return fmt::format("SELECT {} FROM {}{} ORDER BY {} LIMIT ?{} OFFSET ?{}",
                     fmt::join(row_select_list(source.visible, source.audit), ", "), source.name,
                     records.condition ? fmt::format(" WHERE {}", *records.condition) : std::string(),
                     fmt::join(terms, ", "), k + 1, k + 2);
}

namespace {

// Past the largest signed count SQLite reads the number as "no limit" or "skip all", both right here.
std::int64_t sql_count(std::uint64_t v) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int64_t>::max()));
}

velk::Expected<std::vector<Row>, CoreError> rows_by_statement(const Connection& db, const PageSource& source,
                                                              const FindSql& records, const PagePlace& place,
                                                              KeptStatements* statements,
                                                              const std::string* sql = nullptr) {
  const std::size_t k = records.params.size();
  auto stmt = sql != nullptr ? prepare_kept(db, *sql, statements)
                             : prepare_kept(db, page_rows_sql(source, records, place.terms), statements);
  if (!stmt) return fail(stmt.error());
  bind_values(**stmt, records.params);
  (*stmt)->bind(static_cast<int>(k + 1), sql_count(place.n));
  (*stmt)->bind(static_cast<int>(k + 2), sql_count(place.m));
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(place.n, most_page_rows)));
  if (auto read = read_rows(**stmt, source.visible, source.audit, rows); !read) {
    return std::unexpected(std::move(read.error()));
  }
  if (place.backwards) std::ranges::reverse(rows);
  return rows;
}

}  // namespace

velk::Expected<std::vector<Row>, CoreError> read_page_rows(const Connection& db, const PageSource& source,
                                                           const PagePlace& place, KeptStatements* statements,
                                                           const std::string* sql) {
  return rows_by_statement(db, source, source.records, place, statements, sql);
}

velk::Expected<std::string, CoreError> lay_out_page_rows(const Connection& db, const PageSource& source,
                                                         const PagePlace& place, KeptStatements* statements,
                                                         const std::string& sql) {
  if (place.backwards)
    return std::unexpected(CoreError::invalid("a page read backwards is not laid out as it is read"));
  const std::size_t k = source.records.params.size();
  auto stmt = prepare_kept(db, sql, statements);
  if (!stmt) return fail(stmt.error());
  bind_values(**stmt, source.records.params);
  (*stmt)->bind(static_cast<int>(k + 1), sql_count(place.n));
  (*stmt)->bind(static_cast<int>(k + 2), sql_count(place.m));
  std::string text;
  if (auto laid = lay_out_rows(**stmt, source.visible, source.audit, text); !laid) {
    return std::unexpected(std::move(laid.error()));
  }
  return text;
}

velk::Expected<std::vector<Row>, CoreError> read_page_from_mark(const Connection& db, const PageSource& source,
                                                                const IdMark& mark, const PagePlace& place,
                                                                KeptStatements* statements) {
  const FindSql from_mark{{SqlValue(mark.id)}, fmt::format("{} >= ?1", quote_ident("_id"))};
  return rows_by_statement(db, source, from_mark, place, statements);
}

velk::Expected<std::optional<std::vector<Row>>, CoreError> page_from_order(
    const Connection& db, const PageSource& source, const FoundOrder& order, const std::vector<std::string>& terms,
    std::uint64_t total, std::uint64_t offset, std::uint64_t size, KeptStatements* statements) {
  if (!order_serves(order, terms) || order.total != total || !order.covers(offset, size)) {
    return std::optional<std::vector<Row>>();
  }
  const std::uint64_t from = std::min<std::uint64_t>(offset, total);
  const std::uint64_t to = std::min<std::uint64_t>(saturating_sum(from, size), total);
  if (from == to) return std::optional<std::vector<Row>>(std::vector<Row>{});
  return rows_of_ids(db, source.name, source.visible, source.audit,
                     std::span<const std::int64_t>(order.ids).subspan(static_cast<std::size_t>(from - order.from),
                                                                      static_cast<std::size_t>(to - from)),
                     statements);
}

velk::Expected<RowPage, CoreError> finish_row_page(PendingPage pending) {
  // A failed or stopped reading still leaves its state open to the page's own statement.
  auto order = pending.order->order();
  RowPage& page = pending.page;
  auto read = pending.order->at_its_state([&](const Connection& db) -> velk::Expected<void, CoreError> {
    if (order) {
      auto sliced = page_from_order(db, pending.source, **order, pending.forwards, page.total, page.offset,
                                    pending.size, nullptr);
      if (!sliced) return std::unexpected(std::move(sliced.error()));
      if (*sliced) {
        page.rows = std::move(**sliced);
        return {};
      }
    }
    auto rows = read_page_rows(db, pending.source, pending.place, nullptr);
    if (!rows) return std::unexpected(std::move(rows.error()));
    page.rows = std::move(*rows);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(page);
}

}  // namespace velk::core::data
