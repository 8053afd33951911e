// Reading a found set's ids once in its sort order, and a page's records by those ids.
#include "core/data/found_order.hpp"

#include <fmt/format.h>

#include "core/data/row_reading.hpp"
#include "core/db/bind_values.hpp"
#include "core/db/quote.hpp"

namespace velk::core {

std::string found_order_key(std::string_view source_name, const FindSql& records, const std::vector<SortKey>& sort) {
  // The unit separator cannot occur in an ident, so no two keys of different sets meet.
  std::string key = fmt::format("{}\x1f{}", source_name, records.condition.value_or(""));
  for (const SortKey& s : sort) key += fmt::format("\x1f{}\x1f{}", s.field, s.descending ? "d" : "a");
  return key;
}

bool order_serves(const FoundOrder& order, const std::vector<std::string>& terms) {
  return order.orders_agree || order.terms == terms;
}

std::expected<FoundOrder, CoreError> read_found_order(const Connection& db, std::string_view source_name,
                                                      const FindSql& records, std::vector<std::string> terms,
                                                      const std::vector<std::string>& text_columns) {
  // 1 on a row whose text sort columns hold a text or nothing, where collation and key agree.
  std::string only_text = "1";
  for (const std::string& column : text_columns) {
    only_text += fmt::format(" AND typeof({}) IN ('text', 'null')", column);
  }
  auto stmt = db.prepare(fmt::format("SELECT {}, {} FROM {}{} ORDER BY {}", quote_ident("_id"), only_text,
                                     source_name,
                                     records.condition ? fmt::format(" WHERE {}", *records.condition) : "",
                                     fmt::join(terms, ", ")));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, records.params);
  FoundOrder order{{}, std::move(terms), true};
  while (true) {
    auto more = stmt->step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (!*more) break;
    if (stmt->column_type(0) != ColumnType::integer) {
      return std::unexpected(CoreError::invalid("a record's id is not a whole number"));
    }
    order.ids.push_back(stmt->column_int64(0));
    if (stmt->column_int64(1) == 0) order.orders_agree = false;
  }
  return order;
}

std::expected<std::optional<std::vector<Row>>, CoreError> rows_of_ids(const Connection& db,
                                                                      std::string_view source_name,
                                                                      const TableDef& visible, bool audit,
                                                                      std::span<const std::int64_t> ids,
                                                                      KeptStatements* statements) {
  auto stmt = prepare_for_reading(db,
                                  fmt::format("SELECT {} FROM {} WHERE {} = ?1",
                                              fmt::join(row_select_list(visible, audit), ", "), source_name,
                                              quote_ident("_id")),
                                  statements);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<Row> rows;
  rows.reserve(ids.size());
  for (const std::int64_t id : ids) {
    (*stmt)->reset();
    (*stmt)->bind(1, id);
    auto more = (*stmt)->step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (!*more) return std::optional<std::vector<Row>>();
    auto row = read_row(**stmt, visible, audit);
    if (!row) return std::unexpected(std::move(row.error()));
    rows.push_back(std::move(*row));
  }
  return std::optional<std::vector<Row>>(std::move(rows));
}

}  // namespace velk::core
