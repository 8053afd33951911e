// Upkeep of the change history: the kept days, the horizon, the purge, and what other areas ask of it.
#include "core/data/history/history_upkeep.hpp"

#include <algorithm>
#include <charconv>

#include "core/db/system_tables/meta.hpp"
#include "core/json/json.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::data {
namespace {

// "-N days" for SQLite's date modifiers.
std::string days_back(std::uint32_t days) { return "-" + std::to_string(days) + " days"; }

}  // namespace

std::uint32_t parse_keep_days(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return 0;
  }
  std::uint32_t days = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), days);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return days;
}

velk::Expected<std::uint32_t, CoreError> kept_history_days(const Connection& db) {
  auto text = meta_value(db, "history_keep_days");
  if (!text) return std::unexpected(text.error());
  return *text ? parse_keep_days(**text) : 0;
}

velk::Expected<std::optional<std::string>, CoreError> history_horizon(const Connection& db) {
  auto since = meta_value(db, "history_since");
  if (!since) return std::unexpected(since.error());
  auto days = kept_history_days(db);
  if (!days) return std::unexpected(days.error());
  if (*days == 0) return *since;
  auto cut = db.first_text("SELECT datetime('now', ?1)", days_back(*days));
  if (!cut) return std::unexpected(CoreError(cut.error()));
  // So many days back that SQLite gives no time: nothing is purged, so the recorded start stands.
  if (!*cut) return *since;
  if (!*since) return *cut;
  return std::max(**since, **cut);  // byte order; the longer text wins on a common prefix
}

velk::Expected<std::uint64_t, CoreError> purge_old_history(const Connection& db) {
  auto days = kept_history_days(db);
  if (!days) return std::unexpected(days.error());
  if (*days == 0) return 0;
  const std::string modifier = days_back(*days);
  std::uint64_t deleted = 0;
  for (const char* sql : {"DELETE FROM _sys_history WHERE at < datetime('now', ?1)",
                          "DELETE FROM _sys_signins WHERE at < datetime('now', ?1)"}) {
    auto stmt = db.prepare(sql);
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    if (auto done = stmt->bind(1, modifier).run(); !done) return std::unexpected(CoreError(done.error()));
    deleted += static_cast<std::uint64_t>(db.changes());
  }
  return deleted;
}

velk::Expected<bool, CoreError> has_history_table(const Connection& db, KeptStatements* kept) {
  auto found = first_int64_kept(db, kept, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '_sys_history'");
  if (!found) return std::unexpected(CoreError(found.error()));
  return found->has_value();
}

velk::Expected<std::uint64_t, CoreError> forget_table_history(const Connection& db, std::string_view table) {
  auto stmt = db.prepare("DELETE FROM _sys_history WHERE table_ident = ?1");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (auto done = stmt->bind(1, table).run(); !done) return std::unexpected(CoreError(done.error()));
  return static_cast<std::uint64_t>(db.changes());
}

velk::Expected<std::set<std::string>, CoreError> remembered_field_idents(const Connection& db, std::string_view table) {
  std::set<std::string> idents;
  auto has = has_history_table(db);
  if (!has) return std::unexpected(has.error());
  auto collect = [&](std::string_view sql, auto&& take, bool tolerate_old_shape) -> velk::Expected<void, CoreError> {
    auto stmt = db.prepare(sql);
    // A history table of an older shape, without field idents, remembers none.
    if (!stmt && tolerate_old_shape) return {};
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    stmt->bind(1, table);
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) return {};
      if (!stmt->column_is_null(0)) take(stmt->column_text(0));
    }
  };
  if (*has) {
    auto done = collect(
        "SELECT DISTINCT field_ident FROM _sys_history\n"
        "                 WHERE table_ident = ?1 AND field_ident IS NOT NULL",
        [&](std::string ident) { idents.insert(std::move(ident)); }, true);
    if (!done) return std::unexpected(done.error());
  }
  auto done = collect(
      "SELECT field_access FROM _sys_permissions WHERE table_ident = ?1",
      [&](const std::string& text) {
        auto content = json::content_from_text(text);
        // A text that is not an object of field access is skipped.
        const auto* map = content ? std::get_if<json::Content::Map>(&content->node) : nullptr;
        if (map == nullptr) return;
        for (const json::ContentMember& m : *map) idents.insert(m.first);
      },
      false);
  if (!done) return std::unexpected(done.error());
  return idents;
}

}  // namespace velk::core::data
