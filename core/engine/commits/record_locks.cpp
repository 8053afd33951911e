// The record-lock table's plain operations on one key, and whether a caller can see the record.
#include "core/engine/commits/record_locks.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::engine {

const LockEntry* find_lock(const Engine& engine, const LockKey& key) {
  auto it = engine.locks.find(key);
  return it == engine.locks.end() ? nullptr : &it->second;
}

std::optional<LockEntry> put_lock(Engine& engine, const LockKey& key, LockEntry entry) {
  std::optional<LockEntry> before;
  if (auto it = engine.locks.find(key); it != engine.locks.end()) before = std::move(it->second);
  engine.locks.insert_or_assign(key, std::move(entry));
  return before;
}

bool has_lock(const Engine& engine, const LockKey& key) { return engine.locks.contains(key); }

void drop_lock(Engine& engine, const LockKey& key) { engine.locks.erase(key); }

velk::Expected<bool, CoreError> record_visible(const Connection& db, std::string_view source, std::int64_t id,
                                               const std::optional<std::string>& row_filter, KeptStatements* kept) {
  const std::string filter = row_filter ? fmt::format(" AND ({})", *row_filter) : std::string();
  auto found = first_int64_kept(
      db, kept, fmt::format("SELECT 1 FROM {} WHERE {} = ?1{}", source, quote_ident("_id"), filter), id);
  if (!found) return std::unexpected(CoreError(found.error()));
  return found->has_value();
}

}  // namespace velk::core::engine
