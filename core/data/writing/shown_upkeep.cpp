// Keeping the versions shown to each sight of a table as its records change.
#include "core/data/writing/shown_upkeep.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/data/reading/shown_versions.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/lazy_tables.hpp"

namespace velk::core::data {

void make_shown_table_where_fields_are_hidden(const Connection& db) {
  auto read_only = db.main_is_read_only();
  if (!read_only || *read_only) return;
  auto missing = no_shown_table(db);
  if (!missing || !*missing) return;
  auto hides = db.first_int64("SELECT EXISTS (SELECT 1 FROM _sys_permissions WHERE field_access LIKE '%\"hidden\"%')");
  if (!hides || hides->value_or(0) == 0) return;
  if (!db.exec(db::lazy_tables::shown_versions)) return;
  // Into the file at once, so that the engine's first readings find the log as it was.
  velk::ignore(db.exec("PRAGMA wal_checkpoint(PASSIVE)"), "a checkpoint not run now runs after the next commit");
}

std::vector<const ShownSight*> sights_hiding(const ShownSights& sights, const std::vector<std::string>& changed) {
  std::vector<const ShownSight*> out;
  if (changed.empty()) return out;
  for (const ShownSight& sight : sights) {
    if (std::ranges::all_of(changed, [&](const std::string& f) { return sight.hidden.contains(f); }))
      out.push_back(&sight);
  }
  return out;
}

velk::Expected<void, CoreError> keep_shown_before_write(const Connection& db, std::string_view table, bool audit,
                                                        const std::vector<const ShownSight*>& hiding, std::int64_t id,
                                                        std::optional<std::int64_t> version, KeptStatements* kept) {
  if (hiding.empty()) return {};
  // A row that still stands for the version before this write keeps what it shows; any other is
  // written afresh from the record as it is before the write.
  const std::string sql = fmt::format(
      "INSERT INTO _sys_shown_versions (table_ident, sight_key, record, true_version, version, updated_at, "
      "updated_by) SELECT ?1, ?2, {1}, {2} + 1, {2}, {3}, {4} FROM {0} WHERE {1} = ?3 AND {2} = coalesce(?4, {2}) "
      "ON CONFLICT (table_ident, record, sight_key) DO UPDATE SET "
      "version = CASE WHEN true_version = excluded.version THEN version ELSE excluded.version END, "
      "updated_at = CASE WHEN true_version = excluded.version THEN updated_at ELSE excluded.updated_at END, "
      "updated_by = CASE WHEN true_version = excluded.version THEN updated_by ELSE excluded.updated_by END, "
      "true_version = excluded.true_version",
      quote_ident(table), quote_ident("_id"), quote_ident("_version"), audit ? quote_ident("_updated_at") : "NULL",
      audit ? quote_ident("_updated_by") : "NULL");
  // The first change kept of a file gives it the table, in this commit, as other tables made when first used (a
  // statement kept from a commit that made it and was rolled back is prepared again by SQLite).
  const auto made_if_missing = [&](const SqliteError& failure) -> velk::Expected<void, CoreError> {
    auto missing = no_shown_table(db);
    if (!missing) return std::unexpected(missing.error());
    if (!*missing) return std::unexpected(CoreError(failure));
    if (auto made = db.exec(db::lazy_tables::shown_versions); !made) return std::unexpected(CoreError(made.error()));
    return {};
  };
  const auto lend = [&]() -> velk::Expected<LentStatement, CoreError> {
    auto first = prepare_kept(db, sql, kept);
    if (first) return std::move(*first);
    if (auto made = made_if_missing(first.error()); !made) return std::unexpected(made.error());
    auto again = prepare_kept(db, sql, kept);
    if (!again) return std::unexpected(CoreError(again.error()));
    return std::move(*again);
  };
  for (const ShownSight* sight : hiding) {
    auto stmt = lend();
    if (!stmt) return std::unexpected(stmt.error());
    for (int attempt = 0;; ++attempt) {
      (*stmt)->reset();
      (*stmt)->bind(1, table).bind(2, sight->key).bind(3, id).bind(4, version);
      auto done = (*stmt)->run();
      if (done) break;
      if (attempt > 0) return std::unexpected(CoreError(done.error()));
      if (auto made = made_if_missing(done.error()); !made) return std::unexpected(made.error());
    }
  }
  return {};
}

velk::Expected<void, CoreError> move_shown_after_write(const Connection& db, std::string_view table, bool audit,
                                                       std::int64_t id, KeptStatements* kept) {
  const std::string record = fmt::format("FROM {} WHERE {} = ?2", quote_ident(table), quote_ident("_id"));
  const std::string sql = fmt::format(
      "UPDATE _sys_shown_versions SET version = version + 1, true_version = true_version + 1, updated_at = {0}, "
      "updated_by = {1} WHERE table_ident = ?1 AND record = ?2 AND true_version = (SELECT {2} - 1 {3})",
      audit ? fmt::format("(SELECT {} {})", quote_ident("_updated_at"), record) : "NULL",
      audit ? fmt::format("(SELECT {} {})", quote_ident("_updated_by"), record) : "NULL", quote_ident("_version"),
      record);
  auto stmt = lend_over_shown(db, sql, kept);
  if (!stmt) return std::unexpected(stmt.error());
  if (!*stmt) return {};
  (***stmt).bind(1, table).bind(2, id);
  if (auto done = (***stmt).run(); !done) return none_if_no_table(db, done.error());
  return {};
}

}  // namespace velk::core::data
