// The engine's state: construction, publishing and collecting notices, the lock table, deleted records.
#include "core/engine/basics/design_formula_reach.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/basics/formula_scope_reader.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/access/sight.hpp"
#include "core/access/table_rights.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/data/writing/shown_upkeep.hpp"
#include "core/mail/message_upkeep.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {

std::int64_t local_day_now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Days from the civil date (proleptic Gregorian), so the count follows local midnight.
  const int y = local.tm_year + 1900 - (local.tm_mon < 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int m = local.tm_mon + 1;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

Engine::Engine(Database db, EngineClock c, EngineHooks h)
    : database(std::move(db)),
      checkpoint_turn(database.path, &file_seen),
      read_lanes(database.path),
      clock(std::move(c)),
      hooks(std::move(h)) {
  // The log is checkpointed after each changing command on the turn's own connection, outside
  // the engine's lock; the commit itself checkpoints (inside the lock) only once the log has grown
  // large, which happens only while readers keep those checkpoints from finishing.
  if (checkpoint_turn.available())
    sqlite3_wal_autocheckpoint(database.connection.handle(), wal_pages_before_commit_checkpoints);
  // Before the file is first seen, so that what is watched of it is the file as it serves requests.
  data::make_shown_table_where_fields_are_hidden(database.connection);
  file_seen.saw(db::size_at_opening(database.connection));
  // The page the database's id lies on is watched with the header: another database made by the
  // same steps has the same header, never the same id.
  if (auto root = database.connection.first_int64("SELECT rootpage FROM sqlite_schema WHERE name = '_sys_meta'");
      root && *root && **root > 0 && **root <= UINT32_MAX) {
    auto id = db::read_database_id(database.connection);
    file_seen.watch_page(static_cast<std::uint32_t>(**root), id && *id ? **id : std::string());
  }
  velk::ignore(db::take_header(database.connection, file_seen),
               "a header that cannot be read now is read at the first checkpoint; until then no copy-over is told");
  // A log left long by a large change before this opening is cut now, once the file was looked at,
  // so that the first save does not cut it under the engine's lock.
  if (db::log_copied_whole(database.connection)) checkpoint_turn.cut_long_log();
  if (checkpoint_turn.available()) side_files = db::side_files_at(database.path);
  read_memo.share_totals(&table_totals);
  read_lanes.share_totals(&table_totals);
  // Message tables are brought up to date before the database serves any request.
  retire_message_originals(database);
  if (!hooks.journal)
    hooks.journal = [](std::string_view line) {
      std::fprintf(stderr, "Velkora: %.*s\n", static_cast<int>(line.size()), line.data());
    };
  // Old history goes once per local day; a failed purge never stops the engine or a request.
  if (!hooks.purge_old_history)
    hooks.purge_old_history = [](Database& db) {
      velk::ignore(purge_old_history(db.connection),
                   "a failed purge never stops the engine or a request; old history goes at the next day's purge");
    };
  hooks.purge_old_history(database);
  if (!clock.now) clock.now = [] { return MonoClock::now(); };
  if (!clock.local_day) clock.local_day = local_day_now;
  purged_on = clock.local_day();
  schema_settings.compile = formula_compiler_over(database.connection);
  schema_settings.rename = formula_renamer_over(database.connection);
  schema_settings.reads = formula_reads_over(database.connection);
  schema_settings.rename_across = formula_renamer_across_over(database.connection);
  schema_settings.scope = [&db = database.connection](const TableDef& table) { return formula_scope(db, table); };
}

Answer Engine::nested_command(const Caller& caller, const Command& command) {
  if (run_nested == nullptr) return std::unexpected(CommandError::internal("no dispatcher runs a nested command"));
  return run_nested(*this, caller, command);
}

std::uint64_t table_version(const Engine& engine, const std::string& table) {
  auto it = engine.table_changes.find(table);
  return it == engine.table_changes.end() ? 0 : it->second;
}

bool cached_answer_stale(const Engine& engine, const CachedAnswer& entry) {
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(engine.clock.now() - entry.made_at);
  if (age.count() > 119) return true;
  if (entry.generation != engine.shape_seq) return true;
  const std::size_t n = std::min(entry.tables.size(), entry.versions.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (table_version(engine, entry.tables[i]) != entry.versions[i]) return true;
  }
  return false;
}

Engine::~Engine() {
  // The checkpoints asked for run first, each looking at the file as it goes; none runs after, while
  // the file is checked and its connection closed.
  checkpoint_turn.close();
  read_lanes.close();
  const auto gone = db::file_left_its_path(database.connection, file_seen);
  if (gone == db::FileGone::written_over) {
    // Another file was copied over this one in place: what the log holds belongs to the file that
    // was there, so none of it is written into the one there now; the log and shared memory are
    // set aside, never deleted (they hold what was acknowledged), so the next opening finds none.
    velk::ignore(sqlite3_db_config(database.connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr),
                 "an option SQLite always takes on an open connection");
    const std::vector<db::SideFile> had = db::side_files_at(database.path);
    database.connection = db::Connection{};
    file_seen.tell_set_aside(db::clear_side_files_of_a_gone_file(had, false));
    return;
  }
  if (side_files.empty() || gone != db::FileGone::moved) return;
  // The file that left still takes what its log holds, through the descriptor SQLite keeps of it;
  // SQLite itself neither checkpoints nor deletes the log of a file that moved when it closes.
  int log = 0;
  int done = 0;
  const bool copied_in = sqlite3_wal_checkpoint_v2(database.connection.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                   &log, &done) == SQLITE_OK &&
                         done == log;
  database.connection = db::Connection{};
  file_seen.tell_set_aside(db::clear_side_files_of_a_gone_file(side_files, copied_in));
}

namespace {

// An entry of the news: a lock's holder (NewsEntry::held_by) and an update's fields written
// (NewsEntry::written), each only where the notice has one.
void publish_news_entry(Engine& engine, Notice notice, std::vector<std::string> seen_through,
                        std::optional<NoticeHolder> held_by, std::vector<std::string> written) {
  const std::uint64_t seq = ++engine.notice_seq;
  engine.note_notice_number(seq);
  if (const auto* c = std::get_if<notice::RowChanged>(&notice)) engine.table_changes[c->table] = seq;
  if (const auto* d = std::get_if<notice::RowDeleted>(&notice)) engine.table_changes[d->table] = seq;
  if (std::holds_alternative<notice::SchemaChanged>(notice) || std::holds_alternative<notice::PeopleChanged>(notice)) {
    engine.shape_seq = seq;
  }
  engine.news.push_back({seq, std::move(notice), std::move(seen_through), held_by, std::move(written)});
}

}  // namespace

void publish_notice(Engine& engine, Notice notice, std::vector<std::string> seen_through) {
  publish_news_entry(engine, std::move(notice), std::move(seen_through), std::nullopt, {});
}

void publish_record_busy(Engine& engine, notice::RecordBusy busy, const Caller& holder) {
  publish_news_entry(engine, std::move(busy), {}, NoticeHolder{holder.user_id, holder.full_rights}, {});
}

void publish_update_notice(Engine& engine, notice::RowChanged notice, std::vector<std::string> written) {
  publish_news_entry(engine, std::move(notice), {}, std::nullopt, std::move(written));
}

void take_back_notices(Engine& engine, std::uint64_t seq) {
  // A lock lives in memory, never in the file: one freed meanwhile stays freed whatever is rolled
  // back, so the pages that last heard it held are told still. One taken and freed within what is
  // taken back was never heard held.
  std::vector<notice::RecordFreed> freed;
  while (!engine.news.empty() && engine.news.back().seq > seq) {
    const Notice& last = engine.news.back().notice;
    if (const auto* f = std::get_if<notice::RecordFreed>(&last); f && !engine.locks.contains(LockKey{f->table, f->id}))
      freed.push_back(*f);
    if (const auto* b = std::get_if<notice::RecordBusy>(&last))
      std::erase_if(freed, [&](const notice::RecordFreed& f) { return f.table == b->table && f.id == b->id; });
    engine.news.pop_back();
  }
  for (auto it = freed.rbegin(); it != freed.rend(); ++it) publish_notice(engine, std::move(*it));
}

namespace {
const std::string* notice_table(const Notice& n) {
  return std::visit(
      [](const auto& v) -> const std::string* {
        if constexpr (requires { v.table; }) {
          return &v.table;
        } else {
          return nullptr;
        }
      },
      static_cast<const Notice::variant&>(n));
}
}  // namespace

bool notice_visible(Engine& engine, const Caller& caller, std::unordered_map<std::string, bool>& memo,
                    const Notice& notice) {
  const std::string* table = notice_table(notice);
  if (table == nullptr || caller.full_rights) return true;
  if (auto it = memo.find(*table); it != memo.end()) return it->second;
  auto rights = user_table_rights(engine.database.connection, caller.user_id, *table, &engine.read_memo.statements());
  const bool may = rights && rights->read;
  memo.emplace(*table, may);
  return may;
}

Notice notice_told(const NewsEntry& entry, const Caller& caller) {
  Notice told = entry.notice;
  // Whose a lock is is told as the lock itself counts its holder, by account, never by name.
  if (auto* busy = std::get_if<notice::RecordBusy>(&told); busy != nullptr && entry.held_by) {
    busy->yours = caller.same_person(entry.held_by->user_id, entry.held_by->full_rights);
  }
  return told;
}

News collect_news(Engine& engine, const Caller& caller, std::uint64_t seen,
                  const std::function<bool(const NewsEntry&)>& in_sight) {
  News out;
  out.high = engine.notice_seq;
  const std::uint64_t oldest = engine.news.empty() ? out.high + 1 : engine.news.front().seq;
  // seen + 1 < oldest, written so that seen near the top of the range cannot wrap.
  if (seen > out.high || seen < oldest - 1) {
    out.start_over = true;
    return out;
  }
  std::unordered_map<std::string, bool> memo;
  for (const NewsEntry& e : engine.news) {
    if (e.seq <= seen || !notice_visible(engine, caller, memo, e.notice)) continue;
    if (in_sight && !in_sight(e)) continue;
    out.notices.push_back(notice_told(e, caller));
  }
  return out;
}

void release_user_locks(Engine& engine, std::int64_t user_id) {
  std::vector<LockKey> keys;
  for (const auto& [key, lock] : engine.locks) {
    if (lock.user_id == user_id && !lock.full_rights) keys.push_back(key);
  }
  for (LockKey& key : keys) {
    engine.locks.erase(key);
    publish_notice(engine, notice::RecordFreed{std::move(key.table), key.id});
  }
}

void expire_lock(Engine& engine, const LockKey& key) {
  auto it = engine.locks.find(key);
  if (it == engine.locks.end() || it->second.expires > engine.clock.now()) return;
  engine.locks.erase(it);
  // Every other page still shows the record held by what it heard last: a lapsed lease is told as freed.
  publish_notice(engine, notice::RecordFreed{key.table, key.id});
}

void expire_lapsed_locks(Engine& engine) {
  if (engine.locks.empty()) return;
  const auto now = engine.clock.now();
  std::vector<LockKey> lapsed;
  for (const auto& [key, lock] : engine.locks) {
    if (lock.expires <= now) lapsed.push_back(key);
  }
  for (LockKey& key : lapsed) {
    engine.locks.erase(key);
    publish_notice(engine, notice::RecordFreed{std::move(key.table), key.id});
  }
}

void forget_old_deleted(Engine& engine) {
  const auto now = engine.clock.now();
  std::erase_if(engine.recently_deleted,
                [&](const DeletedRecord& r) { return now - r.deleted_at >= Engine::deleted_keep; });
  std::erase_if(engine.pushed_out_deleted,
                [&](const PushedOutDeleted& p) { return now - p.pushed_at >= Engine::deleted_keep; });
}

void remember_deleted(Engine& engine, const std::string& table, std::vector<DeletedRecord> records) {
  const auto now = engine.clock.now();
  for (DeletedRecord& r : records) {
    r.table = table;
    r.deleted_at = now;
    engine.recently_deleted.push_back(std::move(r));
  }
  forget_old_deleted(engine);
  // The copies pushed out are marked as runs of ids: a delete of many records in a row is one run,
  // so the marks of a large delete stay small.
  std::size_t runs = 0;
  for (const PushedOutDeleted& p : engine.pushed_out_deleted) runs += p.runs.size();
  while (engine.recently_deleted.size() > Engine::deleted_capacity) {
    const DeletedRecord& gone = engine.recently_deleted.front();
    if (engine.pushed_out_deleted.empty() || engine.pushed_out_deleted.back().table != gone.table ||
        engine.pushed_out_deleted.back().pushed_at != now) {
      engine.pushed_out_deleted.push_back(PushedOutDeleted{gone.table, {}, now});
    }
    auto& marked = engine.pushed_out_deleted.back().runs;
    if (!marked.empty() && marked.back().second + 1 == gone.id) {
      marked.back().second = gone.id;
    } else {
      marked.emplace_back(gone.id, gone.id);
      ++runs;
    }
    engine.recently_deleted.pop_front();
  }
  while (runs > Engine::pushed_out_runs && !engine.pushed_out_deleted.empty()) {
    runs -= engine.pushed_out_deleted.front().runs.size();
    engine.pushed_out_deleted.pop_front();
  }
}

bool deleted_pushed_out(const Engine& engine, std::string_view table, std::int64_t id) {
  for (const PushedOutDeleted& p : engine.pushed_out_deleted) {
    if (p.table != table) continue;
    for (const auto& [first, last] : p.runs) {
      if (first <= id && id <= last) return true;
    }
  }
  return false;
}

}  // namespace velk::core::engine
