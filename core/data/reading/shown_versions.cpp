// Reading the versions shown to a sight, with one lookup a page.
#include "core/data/reading/shown_versions.hpp"

#include <map>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::data {

// A file without the table shows every record at its true version. A reading asks only once a
// statement over it failed, so it pays nothing for it.
velk::Expected<bool, CoreError> no_shown_table(const Connection& db) {
  auto found = db.first_int64("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
                              std::string_view("_sys_shown_versions"));
  if (!found) return std::unexpected(CoreError(found.error()));
  return found->value_or(0) == 0;
}

velk::Expected<void, CoreError> none_if_no_table(const Connection& db, const SqliteError& failure) {
  // A statement kept from a transaction that made the table and was rolled back reads no table.
  auto missing = no_shown_table(db);
  if (!missing) return std::unexpected(missing.error());
  if (*missing) return {};
  return std::unexpected(CoreError(failure));
}

velk::Expected<std::optional<LentStatement>, CoreError> lend_over_shown(const Connection& db, std::string_view sql,
                                                                        KeptStatements* kept) {
  auto stmt = prepare_kept(db, sql, kept);
  if (stmt) return std::optional<LentStatement>(std::move(*stmt));
  auto missing = no_shown_table(db);
  if (!missing) return std::unexpected(missing.error());
  if (*missing) return std::optional<LentStatement>();
  return std::unexpected(CoreError(stmt.error()));
}

std::string sight_key(const std::set<std::string>& hidden) {
  std::string key;
  for (const std::string& ident : hidden) {
    if (!key.empty()) key += '\n';
    key += ident;
  }
  return key;
}

namespace {

struct Shown {
  std::int64_t true_version = 0;
  std::int64_t version = 0;
  std::optional<std::string> updated_at;
  std::optional<std::string> updated_by;
};
using ShownOf = std::map<std::int64_t, Shown>;

// What `key` is shown of the records of `ids` (a JSON array of them), by one lookup.
velk::Expected<ShownOf, CoreError> shown_of(const Connection& db, std::string_view table, std::string_view key,
                                            const std::string& ids, KeptStatements* kept) {
  ShownOf shown;
  auto stmt =
      lend_over_shown(db,
                      "SELECT record, true_version, version, updated_at, updated_by FROM _sys_shown_versions "
                      "WHERE table_ident = ?1 AND sight_key = ?2 AND record IN (SELECT value FROM json_each(?3))",
                      kept);
  if (!stmt) return std::unexpected(stmt.error());
  if (!*stmt) return shown;
  Statement& s = ***stmt;
  s.bind(1, table).bind(2, key).bind(3, ids);
  while (true) {
    auto step = s.step();
    if (!step) {
      if (auto none = none_if_no_table(db, step.error()); !none) return std::unexpected(none.error());
      return ShownOf{};
    }
    if (!*step) break;
    shown.emplace(s.column_int64(0),
                  Shown{s.column_int64(1), s.column_int64(2), s.column_optional_text(3), s.column_optional_text(4)});
  }
  return shown;
}

void show_over(const ShownOf& shown, std::vector<Row>& rows) {
  for (Row& row : rows) {
    auto found = shown.find(row.id);
    // A row for another true version stands for nothing any more: the record is shown as it is.
    if (found == shown.end() || found->second.true_version != row.version) continue;
    row.version = found->second.version;
    // A row read without its stamps is given none.
    if (row.audit.updated_at || row.audit.updated_by) {
      row.audit.updated_at = found->second.updated_at;
      row.audit.updated_by = found->second.updated_by;
    }
  }
}

// The ids of rows laid out as text: each row's text begins so, and no text within it can, its
// quotes being escaped. Another object of that shape would only ask for one id more.
std::string laid_out_ids(std::string_view text) {
  static constexpr std::string_view start = R"({"id":)";
  std::string ids = "[";
  for (std::size_t at = text.find(start); at != std::string_view::npos; at = text.find(start, at)) {
    at += start.size();
    const std::size_t end = text.find_first_not_of("0123456789-", at);
    if (end == std::string_view::npos || end == at) break;
    if (ids.size() > 1) ids += ',';
    ids.append(text.substr(at, end - at));
    at = end;
  }
  return ids + "]";
}

}  // namespace

velk::Expected<void, CoreError> show_versions(const Connection& db, std::string_view table, std::string_view key,
                                              std::vector<Row>& rows, KeptStatements* kept) {
  if (key.empty() || rows.empty()) return {};
  std::string ids = "[";
  for (const Row& row : rows) ids += fmt::format("{}{}", ids.size() > 1 ? "," : "", row.id);
  ids += "]";
  auto shown = shown_of(db, table, key, ids, kept);
  if (!shown) return std::unexpected(shown.error());
  show_over(*shown, rows);
  return {};
}

velk::Expected<void, CoreError> show_page_versions(const Connection& db, std::string_view table, std::string_view key,
                                                   RowPage& page, KeptStatements* kept) {
  if (key.empty()) return {};
  if (!page.rows_text) return show_versions(db, table, key, page.rows, kept);
  const std::string ids = laid_out_ids(*page.rows_text);
  if (ids.size() <= 2) return {};
  auto shown = shown_of(db, table, key, ids, kept);
  if (!shown) return std::unexpected(shown.error());
  // Only a page with a record shown otherwise is read back from its text.
  if (shown->empty()) return {};
  auto rows = json::from_text<std::vector<Row>>(*page.rows_text);
  if (!rows) return std::unexpected(CoreError::invalid("a page's laid-out rows did not read back"));
  page.rows = std::move(*rows);
  page.rows_text.reset();
  show_over(*shown, page.rows);
  return {};
}

velk::Expected<std::optional<std::int64_t>, CoreError> true_version_shown_as(const Connection& db,
                                                                             std::string_view table,
                                                                             std::string_view key, std::int64_t id,
                                                                             std::int64_t shown, KeptStatements* kept) {
  if (key.empty()) return std::optional<std::int64_t>();
  const std::string sql = fmt::format(
      "SELECT s.true_version FROM _sys_shown_versions s JOIN {0} t ON t.{1} = s.record AND t.{2} = s.true_version "
      "WHERE s.table_ident = ?1 AND s.sight_key = ?2 AND s.record = ?3 AND s.version = ?4",
      quote_ident(table), quote_ident("_id"), quote_ident("_version"));
  auto stmt = lend_over_shown(db, sql, kept);
  if (!stmt) return std::unexpected(stmt.error());
  if (!*stmt) return std::optional<std::int64_t>();
  Statement& s = ***stmt;
  s.bind(1, table).bind(2, key).bind(3, id).bind(4, shown);
  auto step = s.step();
  if (!step) {
    if (auto none = none_if_no_table(db, step.error()); !none) return std::unexpected(none.error());
    return std::optional<std::int64_t>();
  }
  if (!*step) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(s.column_int64(0));
}

}  // namespace velk::core::data
