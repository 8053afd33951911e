// Testing deleted records' copies against the filters of the roles that narrow their table.
#include "core/engine/sight/deletion_sight.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/data/writing/edit_support.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/statement.hpp"
#include "core/engine/sight/gates.hpp"

namespace velk::core::engine {
namespace {

// Every distinct record filter of an account whose sight narrows the table. An account whose sight
// cannot be read has none: it is kept from the news of the table's records already.
std::vector<std::string> narrowing_filters(Engine& engine, std::string_view table) {
  std::vector<std::string> filters;
  auto stmt = engine.database.connection.prepare("SELECT id FROM _sys_users ORDER BY id");
  if (!stmt) return filters;
  std::vector<std::int64_t> users;
  while (true) {
    auto row = stmt->step();
    if (!row || !*row) break;
    users.push_back(stmt->column_int64(0));
  }
  for (const std::int64_t user : users) {
    auto sight = table_rights_for(engine, user, false, table);
    if (!sight || !sight->row_filter) continue;
    if (std::find(filters.begin(), filters.end(), *sight->row_filter) == filters.end()) {
      filters.push_back(*sight->row_filter);
    }
  }
  return filters;
}

}  // namespace

velk::Expected<HeldBy, CoreError> filters_holding(Engine& engine, std::string_view table,
                                                  std::span<const data::RemovedRecord> copies) {
  HeldBy held;
  for (const data::RemovedRecord& copy : copies) held[copy.id];
  if (copies.empty()) return held;
  const std::vector<std::string> filters = narrowing_filters(engine, table);
  if (filters.empty()) return held;
  // The copies are put back for a moment and taken out again, so each filter reads a record as it
  // read it before it went, worked-out fields included. A record the same commit gave one of a
  // copy's unique values is set aside with the rest for that moment, or the copy would be held by
  // none and the deletion kept from every desk that saw it.
  const Connection& db = engine.database.connection;
  if (!db.exec("SAVEPOINT velk_deletion_sight")) return held;
  const std::string quoted = quote_ident(table);
  std::string back = "[";
  std::string statement_columns;
  std::optional<Statement> insert;
  for (const data::RemovedRecord& copy : copies) {
    // The copies of one table share their columns, so one statement serves them all.
    std::string columns = data::quoted_list(copy.columns);
    if (!insert || columns != statement_columns) {
      std::string marks;
      for (std::size_t i = 0; i < copy.columns.size(); ++i) marks += fmt::format("{}?{}", i > 0 ? ", " : "", i + 1);
      auto prepared = db.prepare(fmt::format("INSERT OR REPLACE INTO {} ({}) VALUES ({})", quoted, columns, marks));
      if (!prepared) continue;
      insert.emplace(std::move(*prepared));
      statement_columns = std::move(columns);
    }
    insert->reset();
    bind_values(*insert, copy.values);
    if (insert->run()) back += fmt::format("{}{}", back.size() > 1 ? "," : "", copy.id);
  }
  back += "]";
  // One pass per filter over every copy put back, however many records went.
  for (const std::string& filter : filters) {
    auto test = db.prepare(fmt::format("SELECT {0} FROM {1} WHERE {0} IN (SELECT value FROM json_each(?1)) AND ({2})",
                                       quote_ident("_id"), quoted, filter));
    if (!test) continue;
    test->bind(1, back);
    while (true) {
      auto row = test->step();
      if (!row || !*row) break;
      held[test->column_int64(0)].push_back(filter);
    }
  }
  // Copies left in would be deleted records come back: the commit fails instead, and its own
  // savepoint takes it all back.
  if (auto out = db.exec("ROLLBACK TO velk_deletion_sight; RELEASE velk_deletion_sight"); !out) {
    return std::unexpected(CoreError(out.error()));
  }
  return held;
}

bool deletion_in_sight(const NewsEntry& entry, const std::optional<std::string>& row_filter) {
  if (!row_filter || !std::holds_alternative<notice::RowDeleted>(entry.notice)) return true;
  return std::find(entry.seen_through.begin(), entry.seen_through.end(), *row_filter) != entry.seen_through.end();
}

}  // namespace velk::core::engine
