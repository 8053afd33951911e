// A counter field's counter kept in _sys_field_meta.counts, with its history of prefixes.
#include "core/db/system_tables/counter_storage.hpp"

#include <algorithm>

#include "core/db/system_tables/schema_queries.hpp"

namespace velk::core::db {
namespace {

constexpr std::string_view select_counts =
    "SELECT counts FROM _sys_field_meta WHERE table_ident = ?1 AND field_ident = ?2";

velk::Expected<std::optional<StoredCounter>, CoreError> stored_counter(const Connection& db, std::string_view table,
                                                                       std::string_view field) {
  auto text = db.first_text(select_counts, table, field);
  if (!text) return std::unexpected(CoreError(text.error()));
  if (!*text) return std::optional<StoredCounter>();
  return std::optional<StoredCounter>(read_stored_counter(**text));
}

}  // namespace

velk::Expected<CounterHistory, CoreError> read_counter_history(const Connection& db, std::string_view table_ident,
                                                               std::string_view field_ident) {
  auto stored = stored_counter(db, table_ident, field_ident);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return CounterHistory();
  CounterHistory history = std::move((*stored)->was);
  if (const auto& counter = (*stored)->counter; counter && counter->next) {
    auto [entry, added] = history.try_emplace(counter->letters, *counter->next);
    if (!added) entry->second = std::max(entry->second, *counter->next);
  }
  return history;
}

velk::Expected<void, CoreError> store_counter(const Connection& db, const FieldMetaRow& field,
                                              const std::optional<Counter>& counter) {
  auto has_column = has_counts_column(db);
  if (!has_column) return std::unexpected(has_column.error());
  if (!*has_column) {
    if (!counter) return {};
    if (auto added = db.exec("ALTER TABLE _sys_field_meta ADD COLUMN counts TEXT"); !added) {
      return std::unexpected(CoreError(added.error()));
    }
  }
  auto history = read_counter_history(db, field.table_ident, field.field_ident);
  if (!history) return std::unexpected(history.error());

  std::optional<std::string> text;
  if (counter || !history->empty()) text = stored_counter_text(counter, *history);

  constexpr std::string_view update =
      "UPDATE _sys_field_meta SET counts = ?3 WHERE table_ident = ?1 AND field_ident = ?2";
  if (auto done = db.run(update, field.table_ident, field.field_ident, text); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  if (db.changes() == 0 && text) {
    if (auto inserted = insert_field_meta(db, field); !inserted) return inserted;
    if (auto done = db.run(update, field.table_ident, field.field_ident, text); !done) {
      return std::unexpected(CoreError(done.error()));
    }
  }
  return {};
}

velk::Expected<std::optional<Counter>, CoreError> read_counter(const Connection& db, std::string_view table_ident,
                                                               std::string_view field_ident) {
  auto has_column = has_counts_column(db);
  if (!has_column) return std::unexpected(has_column.error());
  if (!*has_column) return std::optional<Counter>();
  auto stored = stored_counter(db, table_ident, field_ident);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::optional<Counter>();
  return (*stored)->counter;
}

velk::Expected<std::optional<std::int64_t>, CoreError> read_counter_checked(const Connection& db,
                                                                            std::string_view table_ident,
                                                                            std::string_view field_ident,
                                                                            std::string_view prefix) {
  auto has_column = has_counts_column(db);
  if (!has_column) return std::unexpected(has_column.error());
  if (!*has_column) return std::optional<std::int64_t>();
  auto history = read_counter_history(db, table_ident, field_ident);
  if (!history) return std::unexpected(history.error());
  const auto entry = history->find(std::string(prefix));
  if (entry == history->end()) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(entry->second);
}

}  // namespace velk::core::db
