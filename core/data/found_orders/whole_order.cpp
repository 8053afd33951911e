// A found set's whole order, read with SQLite's own ORDER BY; a reading aside can stop it on the
// way through the connection's progress handler.
#include "core/data/found_orders/whole_order.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"

namespace velk::core::data {
namespace {

std::string whole_order_where(const FindSql& records) {
  return records.condition ? fmt::format(" WHERE {}", *records.condition) : std::string();
}

// 1 on a row whose text sort columns hold a text or nothing, where collation and key agree.
std::string only_text_test(const std::vector<std::string>& text_columns) {
  std::string only_text = "1";
  for (const std::string& column : text_columns) {
    only_text += fmt::format(" AND typeof({}) IN ('text', 'null')", column);
  }
  return only_text;
}

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

CoreError stopped_error() { return CoreError::invalid("the reading of the order was stopped"); }

}  // namespace

velk::Expected<FoundOrder, CoreError> read_found_order(const Connection& db, std::string_view source_name,
                                                       const FindSql& records, std::vector<std::string> terms,
                                                       const std::vector<std::string>& text_columns,
                                                       const std::atomic<bool>* stop) {
  auto stmt =
      db.prepare(fmt::format("SELECT {}, {} FROM {}{} ORDER BY {}", quote_ident("_id"), only_text_test(text_columns),
                             source_name, whole_order_where(records), fmt::join(terms, ", ")));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, records.params);
  FoundOrder order{{}, std::move(terms), true};
  while (true) {
    auto more = stmt->step();
    if (!more) return std::unexpected(stopped(stop) ? stopped_error() : CoreError(more.error()));
    if (!*more) break;
    if (stmt->column_type(0) != ColumnType::integer) {
      return std::unexpected(CoreError::invalid("a record's id is not a whole number"));
    }
    order.ids.push_back(stmt->column_int64(0));
    if (stmt->column_int64(1) == 0) order.orders_agree = false;
  }
  order.total = order.ids.size();
  return order;
}

}  // namespace velk::core::data
