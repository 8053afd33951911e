// Cutting a caller's news to the records their role's filter lets them see.
#include "core/engine/sight/news_sight.hpp"

#include <optional>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "core/engine/sight/deletion_sight.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/db/sqlite/quote.hpp"

namespace velk::core::engine {
namespace {

// The table and id of a notice about one record that has a row to test; none for any other.
std::optional<std::pair<const std::string*, std::int64_t>> live_record_of(const Notice& n) {
  if (const auto* c = std::get_if<notice::RowChanged>(&n)) return std::pair{&c->table, c->id};
  if (const auto* b = std::get_if<notice::RecordBusy>(&n)) return std::pair{&b->table, b->id};
  if (const auto* f = std::get_if<notice::RecordFreed>(&n)) return std::pair{&f->table, f->id};
  return std::nullopt;
}

}  // namespace

News news_in_sight(Engine& engine, const Caller& caller, std::uint64_t seen) {
  if (caller.full_rights) return collect_news(engine, caller, seen);
  // Per table, the caller's filter, or none when the role does not narrow it.
  std::unordered_map<std::string, std::optional<std::string>> filters;
  const auto deletion_seen = [&](const NewsEntry& entry) {
    const auto* deleted = std::get_if<notice::RowDeleted>(&entry.notice);
    if (deleted == nullptr) return true;
    auto it = filters.find(deleted->table);
    if (it == filters.end()) {
      auto sight = table_rights_for(engine, caller.user_id, false, deleted->table);
      it = filters.emplace(deleted->table, sight ? sight->row_filter : std::optional<std::string>("0")).first;
    }
    return deletion_in_sight(entry, it->second);
  };
  News news = collect_news(engine, caller, seen, deletion_seen);
  news.notices = keep_news_in_sight(engine, caller, std::move(news.notices));
  return news;
}

std::vector<Notice> keep_news_in_sight(Engine& engine, const Caller& caller, std::vector<Notice> notices) {
  if (caller.full_rights) return notices;
  // Per table, the filter's SQL, or none when the role does not narrow it.
  std::unordered_map<std::string, std::optional<std::string>> filters;
  std::vector<Notice> kept;
  kept.reserve(notices.size());
  for (Notice& n : notices) {
    const auto record = live_record_of(n);
    if (!record) {
      kept.push_back(std::move(n));
      continue;
    }
    const std::string& table = *record->first;
    auto it = filters.find(table);
    if (it == filters.end()) {
      // A table gone since, or a sight that cannot be read, keeps its records' news back.
      auto sight = table_rights_for(engine, caller.user_id, false, table);
      it = filters.emplace(table, sight ? sight->row_filter : std::optional<std::string>("0")).first;
    }
    if (!it->second) {
      kept.push_back(std::move(n));
      continue;
    }
    auto seen = engine.database.connection.first_int64(fmt::format("SELECT count(*) FROM {} WHERE {} = ?1 AND ({})",
                                                                   quote_ident(table), quote_ident("_id"), *it->second),
                                                       record->second);
    if (seen && seen->value_or(0) > 0) kept.push_back(std::move(n));
  }
  return kept;
}

}  // namespace velk::core::engine
