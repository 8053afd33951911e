// SQLite's own rate for the sharing load's one-record commits, with their history rows and notices.
#include "bench/commit_floor.hpp"

#include <cstdio>
#include <deque>
#include <string>

#include <fmt/format.h>

#include "core/db/files/open_database.hpp"

namespace sharing_floor {
namespace {

using Clock = std::chrono::steady_clock;
using velk::core::db::Statement;

// What the engine keeps of each commit for the desks' news: a number and the record it names.
struct FloorNotice {
  std::uint64_t seq = 0;
  std::string table;
  std::int64_t id = 0;
};

constexpr std::size_t notices_kept = 4096;

}  // namespace

FloorFigures sqlite_commit_floor(const std::filesystem::path& path, std::chrono::seconds lasting) {
  FloorFigures out;
  auto opened = velk::core::db::check_database_file(path);
  if (!opened) {
    std::fprintf(stderr, "commit floor: the copy could not be opened\n");
    out.sound = false;
    return out;
  }
  const auto& db = opened->connection;
  auto prepare = [&](std::string_view sql) {
    auto stmt = db.prepare(sql);
    if (!stmt) {
      std::fprintf(stderr, "commit floor: %s\n", stmt.error().message.c_str());
      std::exit(2);
    }
    return std::move(*stmt);
  };
  Statement begin = prepare("BEGIN IMMEDIATE");
  Statement commit = prepare("COMMIT");
  Statement add = prepare(
      "INSERT INTO t_items (\"_id\", name, qty, \"_created_at\", \"_updated_at\", \"_created_by\", \"_updated_by\") "
      "VALUES (?1, ?2, ?3, datetime('now'), datetime('now'), ?4, ?4)");
  Statement read_shared = prepare("SELECT qty, \"_version\" FROM t_items WHERE \"_id\" = 1");
  Statement raise = prepare(
      "UPDATE t_items SET qty = ?1, \"_version\" = \"_version\" + 1, \"_updated_at\" = datetime('now'), "
      "\"_updated_by\" = ?2 WHERE \"_id\" = 1 AND \"_version\" = ?3");
  Statement history = prepare(
      "INSERT OR FAIL INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) "
      "VALUES ('t_items', ?1, ?2, datetime('now'), 'Desk 1', 1, ?3, ?4, ?5)");
  auto step = [&](Statement& s) {
    auto done = s.run();
    s.reset();
    if (!done) out.sound = false;
    return done.has_value();
  };
  auto next_id = db.first_int64("SELECT coalesce(max(\"_id\"), 0) + 1 FROM t_items");
  std::int64_t id = next_id && *next_id ? **next_id : 2;
  std::int64_t raised = 0;
  std::uint64_t seq = 0;
  std::deque<FloorNotice> news;
  auto notice = [&](std::int64_t row) {
    news.push_back({++seq, "t_items", row});
    if (news.size() > notices_kept) news.pop_front();
  };

  const auto started = Clock::now();
  const auto until = started + lasting;
  while (Clock::now() < until && out.sound) {
    // A new record.
    const std::string name = fmt::format("floor record {}", id);
    if (!step(begin)) break;
    add.bind_all(id, name, std::int64_t{0}, "Desk 1");
    history.bind_all(id, "name", nullptr, fmt::format("{{\"type\":\"text\",\"value\":\"{}\"}}", name), "added");
    bool ok = step(add) && step(history);
    history.bind_all(id, "qty", nullptr, "{\"type\":\"integer\",\"value\":0}", "added");
    ok = ok && step(history) && step(commit);
    if (!ok) break;
    notice(id++);
    ++out.commits;
    // A raise of the shared count.
    if (!step(begin)) break;
    auto row = read_shared.step();
    if (!row || !*row) {
      out.sound = false;
      break;
    }
    const std::int64_t qty = read_shared.column_int64(0);
    const std::int64_t version = read_shared.column_int64(1);
    read_shared.reset();
    raise.bind_all(qty + 1, "Desk 1", version);
    ok = step(raise) && db.changes() == 1;
    history.bind_all(std::int64_t{1}, "qty", fmt::format("{{\"type\":\"integer\",\"value\":{}}}", qty),
                     fmt::format("{{\"type\":\"integer\",\"value\":{}}}", qty + 1), "changed");
    ok = ok && step(history) && step(commit);
    if (!ok) break;
    notice(1);
    ++raised;
    ++out.commits;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  out.per_second = seconds > 0 ? static_cast<double>(out.commits) / seconds : 0;
  auto shared = db.first_int64("SELECT qty FROM t_items WHERE \"_id\" = 1");
  if (!shared || !*shared || **shared != raised) out.sound = false;
  return out;
}

}  // namespace sharing_floor
