// Reading the change history: one page of a table's or a record's entries, newest first.
#include "core/data/history/history_read.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/data/history/history_upkeep.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/json/json.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::data {
namespace {

// A stored value that is absent or does not read back shows as the null value.
Value history_value(const Statement& stmt, int column) {
  if (stmt.column_is_null(column)) return Value::null();
  auto value = json::from_text<Value>(stmt.column_text(column));
  return value ? std::move(*value) : Value::null();
}

ChangeKind stored_kind(std::string_view text) {
  if (text == "added") return ChangeKind::added;
  if (text == "deleted") return ChangeKind::deleted;
  if (text == "restored") return ChangeKind::restored;
  return ChangeKind::changed;  // "changed", and any text the four do not name
}

// The two settings every page reports.
velk::Expected<void, CoreError> add_horizon(const Connection& db, History& history) {
  auto since = meta_value(db, "history_since");
  if (!since) return std::unexpected(since.error());
  auto horizon = history_horizon(db);
  if (!horizon) return std::unexpected(horizon.error());
  history.recorded_since = std::move(*since);
  history.nothing_before = std::move(*horizon);
  return {};
}

}  // namespace

velk::Expected<History, CoreError> read_history(const Connection& db, const TableDef& table, const Sight& sight,
                                                std::string_view condition, const std::array<HistoryParam, 2>& params,
                                                std::uint32_t page) {
  std::string sql =
      "SELECT row_id, field_ident, at, by, by_user_id, old, new, kind\n"
      "             FROM _sys_history WHERE ";
  sql += condition;
  if (!sight.hidden.empty()) {
    sql += " AND (field_ident IS NULL OR field_ident NOT IN (";
    for (std::size_t i = 0; i < sight.hidden.size(); ++i) sql += fmt::format("{}?{}", i == 0 ? "" : ", ", i + 3);
    sql += "))";
  }
  const std::uint64_t offset = static_cast<std::uint64_t>(page) * history_page_size;
  sql += fmt::format(" ORDER BY at DESC, id DESC LIMIT {} OFFSET {}", history_page_size + 1, offset);

  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  const int wanted = static_cast<int>(2 + sight.hidden.size());
  if (sqlite3_bind_parameter_count(stmt->handle()) != wanted) {
    return std::unexpected(CoreError(SqliteError{SQLITE_RANGE, "the history condition does not match its parameters"}));
  }
  for (int i = 0; i < 2; ++i)
    std::visit([&](const auto& p) { stmt->bind(i + 1, p); }, params[static_cast<std::size_t>(i)]);
  int index = 3;
  for (const std::string& ident : sight.hidden) stmt->bind(index++, ident);

  History history;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (history.entries.size() == history_page_size) {
      history.more = true;
      break;
    }
    HistoryEntry e;
    e.table = table.ident;
    e.row_id = stmt->column_int64(0);
    e.field = stmt->column_optional_text(1);
    if (e.field) {
      if (const FieldDef* f = field_by_ident(table, *e.field)) e.field_name = f->display_name;
    }
    e.at = stmt->column_text(2);
    e.by = stmt->column_text(3);
    if (!stmt->column_is_null(4)) e.by_user_id = stmt->column_int64(4);
    e.old = history_value(*stmt, 5);
    e.new_value = history_value(*stmt, 6);
    e.kind = stored_kind(stmt->column_text(7));
    history.entries.push_back(std::move(e));
  }
  if (auto done = add_horizon(db, history); !done) return std::unexpected(done.error());
  return history;
}

velk::Expected<History, CoreError> read_table_history(const Connection& db, std::string_view table,
                                                      const std::optional<std::string>& since, std::uint32_t page,
                                                      const Sight& sight) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  std::string condition = "table_ident = ?1 AND at >= ?2";
  if (sight.row_filter) {
    condition += fmt::format(" AND row_id IN (SELECT {} FROM {} WHERE ({}))", quote_ident("_id"), quote_ident(table),
                             *sight.row_filter);
  }
  return read_history(db, *def, sight, condition, {std::string(table), since.value_or("")}, page);
}

velk::Expected<History, CoreError> read_record_history(const Connection& db, std::string_view table, std::int64_t id,
                                                       const Sight& sight) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  if (sight.row_filter) {
    auto count = db.first_int64(fmt::format("SELECT count(*) FROM {} WHERE {} = ?1 AND ({})", quote_ident(table),
                                            quote_ident("_id"), *sight.row_filter),
                                id);
    if (!count) return std::unexpected(CoreError(count.error()));
    if (count->value_or(0) == 0) {
      History empty;
      if (auto done = add_horizon(db, empty); !done) return std::unexpected(done.error());
      return empty;
    }
  }
  return read_history(db, *def, sight, "table_ident = ?1 AND row_id = ?2", {std::string(table), id}, 0);
}

}  // namespace velk::core::data
