// Engine: the in-memory state of one open database — news ring, record locks, maintenance holder,
// recently deleted records, answer-cache slots and the markers that make them stale.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/data/reading/read_memo.hpp"
#include "core/db/files/database.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/db/files/side_files.hpp"
#include "core/engine/state/caller_news.hpp"
#include "core/engine/state/checkpoint_turn.hpp"
#include "core/engine/state/commit_trail.hpp"
#include "core/engine/state/fair_lock.hpp"
#include "core/engine/state/news_ring.hpp"
#include "core/engine/state/read_lanes.hpp"
#include "core/engine/state/run_rows.hpp"
#include "core/engine/state/turn_holder.hpp"
#include "core/engine/state/write_shapes.hpp"
#include "core/mail/message_matching.hpp"
#include "core/mail/records/message_reading_records.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/engine_state.hpp"
#include "core/protocol/notice.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

using MonoClock = std::chrono::steady_clock;

// One held record lock: who holds it and when its lease runs out.
struct LockEntry {
  std::string holder;
  MonoClock::time_point expires;
  bool full_rights = false;
  std::int64_t user_id = 0;
  bool belongs_to(const Caller& c) const { return c.same_person(user_id, full_rights); }
};
using RecordLock = LockEntry;

struct MaintenanceHolder {
  std::string name;
  bool full_rights = false;
  std::int64_t user_id = 0;
  bool belongs_to(const Caller& c) const { return c.same_person(user_id, full_rights); }
};

// A deleted record as the commit's write gave it; kept as its JSON text until the records area
// delivers the row record.
struct DeletedRecord {
  std::string table;
  std::int64_t id = 0;
  std::string record_json;
  MonoClock::time_point deleted_at;
  // Set when a later change of the table's design left the copy unable to come back as the record
  // would be had it never left: putting it back answers this instead.
  std::optional<CommandError> cannot_return;
};

// The ids of a table's kept copies that later deletions pushed out of the bound, as runs of ids,
// so that putting one back says why it is gone rather than blaming the time or a reopening.
struct PushedOutDeleted {
  std::string table;
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // first and last id of each run
  MonoClock::time_point pushed_at;
};

struct LockKey {
  std::string table;
  std::int64_t id = 0;
  bool operator==(const LockKey&) const = default;
};
struct LockKeyHash {
  std::size_t operator()(const LockKey& k) const {
    return std::hash<std::string>{}(k.table) ^ (std::hash<std::int64_t>{}(k.id) * 0x9e3779b97f4a7c15ULL);
  }
};

// One cached answer slot of the engine entry: the markers it was built against and when.
struct CachedAnswer {
  std::vector<std::string> tables;
  std::vector<std::uint64_t> versions;
  std::uint64_t generation = 0;
  MonoClock::time_point made_at;
};

// The address index of one message table for one caller, kept while `Engine::address_cache`
// (its markers: the customer and far tables' versions, the generation, its age) holds.
struct KeptAddressIndex {
  std::string table;
  std::int64_t user_id = 0;
  bool full_rights = false;
  std::optional<std::string> customer_filter;
  FarFilters far_filters;
  std::shared_ptr<const AddressIndex> index;
};

// What one message table holds filed already, kept while `Engine::message_cache` holds.
struct KeptFiledIndex {
  std::string table;
  FiledIndex index;
};

// Staged by add_messages for its one nested commit_edit: the originals to keep beside the rows
// it inserts. The files belong to the filing request, which outlives the nested commit.
struct FilingSlot {
  std::string table;
  std::string text_field;
  std::string attachments_field;
  std::vector<std::pair<std::size_t, std::string>> originals;  // per insert edit: file position, kept name
  const std::vector<MessageFile>* files = nullptr;
  std::vector<std::optional<std::string>> sha256;  // per file
};

// The pages of the log past which a commit checkpoints it itself (SQLite's own default is 1,000):
// 256 MiB of 4 KiB pages.
inline constexpr int wal_pages_before_commit_checkpoints = 65'536;

// What the engine reads of time; tests move it by hand.
struct EngineClock {
  std::function<MonoClock::time_point()> now = [] { return MonoClock::now(); };
  // Days since 1970-01-01 in local time.
  std::function<std::int64_t()> local_day;
};

// Where the engine reaches other areas, and where tests inject faults.
struct EngineHooks {
  // Removes history and sign-ins older than the kept days; the real purge when none is given.
  std::function<void(Database&)> purge_old_history;
  // Runs after a handler succeeded, inside its savepoint (tests make it fail).
  std::function<void(const Command&)> after_handler;
  // A line for the journal when a handler fails fatally.
  std::function<void(std::string_view)> journal;
};

class Engine;

// How a handler runs a command of its own inside its request (filing adds a field, then commits its
// rows): the dispatcher's entry, given by new_engine, so that the handlers it runs do not reach up to it.
using NestedRun = Answer (*)(Engine&, const Caller&, const Command&);

class Engine {
 public:
  static constexpr std::size_t news_capacity = 1000;
  static constexpr std::size_t deleted_capacity = 500;
  static constexpr std::chrono::seconds deleted_keep{900};
  static constexpr std::size_t pushed_out_runs = 4096;

  explicit Engine(Database db, EngineClock clock = {}, EngineHooks hooks = {});
  // Waits for the readings on its read lanes before anything of the engine goes.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Database database;
  // The size and header the file has been seen to have, by which a commit tells a file cut or
  // copied over (file_still_here.hpp); the commit check, the checkpoints and the read lanes share
  // it, so it is declared before them.
  db::FileSeen file_seen;
  // The log and shared memory at the file's path as it was opened, cleared at the end when the
  // file has left its path by then (side_files.hpp).
  std::vector<db::SideFile> side_files;
  // The tables' totals by state of the file, which the engine's memo and its read lanes share;
  // declared before the lanes, so it outlives them.
  TableTotals table_totals;
  // The states around the engine's commits, by which a commit's inserts and deletes carry those totals.
  CommitTrail commit_trail;
  // The row edits of the run of requests sharing one commit, while one is open (one_commit_run.hpp).
  RunRows run_rows;
  // Declared after the database, so its connection closes first.
  CheckpointTurn checkpoint_turn;
  // The connections requests that only read are served on beside the lock (read_aside.hpp);
  // closed, once the reading on them ends, before the engine's own connection.
  ReadLanes read_lanes;
  NewsRing news{news_capacity};
  // Per account without full rights that asked for the news, what it was told (caller_news.hpp).
  std::unordered_map<std::int64_t, CallerNews> caller_news;
  std::deque<DeletedRecord> recently_deleted;
  std::deque<PushedOutDeleted> pushed_out_deleted;  // aged as the copies are, at most pushed_out_runs runs
  std::optional<MaintenanceHolder> maintenance;
  // A restore staged at this computer that will replace the file when it next opens: the moment it
  // goes back to (empty when the backup did not say). Desks' changes are refused while it waits.
  std::optional<std::string> restore_waiting;
  // The moment the file was put back to, when it opened from a staged restore (empty when unsaid).
  std::optional<std::string> restored_to;
  std::optional<CachedAnswer> address_cache;
  std::optional<CachedAnswer> message_cache;
  std::optional<KeptAddressIndex> address_index;  // used only while address_cache holds
  std::optional<KeptFiledIndex> filed_index;      // used only while message_cache holds
  std::optional<FilingSlot> filing_slot;
  ReadMemo read_memo;        // counts and sort facts of readings, kept while the file stays unchanged
  WriteShapes write_shapes;  // the design commits of row edits read, kept across the engine's own
  std::chrono::seconds lock_lease{60};
  std::unordered_map<LockKey, LockEntry, LockKeyHash> locks;  // RecordLocks
  std::unordered_map<std::string, std::uint64_t> table_changes;
  std::uint64_t notice_seq = 0;
  std::uint64_t shape_seq = 0;
  std::int64_t purged_on = 0;
  EngineClock clock;
  EngineHooks hooks;
  // The formula language and the statement fault hook schema changes run with.
  ChangeSettings schema_settings;
  // Set while a turn across several commands (an import) holds the lock; read without it.
  TurnHolder turn_for;
  std::uint64_t checkpoints = 0;  // passive checkpoints asked for by changing commands
  // Set by a changing command that succeeded; the request's entry takes it (claim_checkpoint).
  bool checkpoint_wanted = false;

  // Runs a command nested in the one running, on the same thread and under the lock it holds.
  NestedRun run_nested = nullptr;
  Answer nested_command(const Caller& caller, const Command& command);

  // The one lock of this engine: handle_request takes it; nested filing runs its commands through
  // run_nested on the same thread and never takes it again. Callers are served in the order they
  // came, so a busy desk cannot keep the others waiting.
  FairLock& mutex() { return mutex_; }

  // The latest notice number, without the engine's lock: every desk's connection asks it before
  // each request it reads, and waiting in line for the lock only to read a number would double
  // every desk's wait. A number seen while its command still runs only makes the desk ask for the
  // news a moment early; the news itself is read under the lock.
  std::uint64_t latest_notice_number() const { return notice_high_.load(std::memory_order_acquire); }
  // Under the engine's lock, by publish_notice.
  void note_notice_number(std::uint64_t seq) { notice_high_.store(seq, std::memory_order_release); }

 private:
  FairLock mutex_;
  std::atomic<std::uint64_t> notice_high_{0};  // notice_seq as last published
};

// Today's local date as days since the epoch.
std::int64_t local_day_now();

void publish_notice(Engine& engine, Notice notice, std::vector<std::string> seen_through = {});
// A lock taken: told to everyone, each caller's news saying whether it is theirs.
void publish_record_busy(Engine& engine, notice::RecordBusy busy, const Caller& holder);
// The notice of an update of one record, with the fields it wrote (NewsEntry::written).
void publish_update_notice(Engine& engine, notice::RowChanged notice, std::vector<std::string> written);
// Takes back the notices published after `seq`, which describe work that was rolled back; a record
// freed meanwhile that is still free is told again, as its lock was not rolled back.
void take_back_notices(Engine& engine, std::uint64_t seq);
// Whether the caller may see a notice; `memo` keeps one decision per table for one call.
bool notice_visible(Engine& engine, const Caller& caller, std::unordered_map<std::string, bool>& memo,
                    const Notice& notice);
// `in_sight`, when given, decides further which of the notices the caller reads may reach them.
// The notice of a news entry as it is told to `caller`: a lock says whether it is theirs.
Notice notice_told(const NewsEntry& entry, const Caller& caller);
News collect_news(Engine& engine, const Caller& caller, std::uint64_t seen,
                  const std::function<bool(const NewsEntry&)>& in_sight = {});
void release_user_locks(Engine& engine, std::int64_t user_id);
// Drops the lock of one key when its lease has run out, and tells everyone it is free.
void expire_lock(Engine& engine, const LockKey& key);
// Drops every lock whose lease has run out, telling everyone of each: a page that went away without
// giving its locks back frees them once their lease lapses, whoever asks the engine next.
void expire_lapsed_locks(Engine& engine);
void remember_deleted(Engine& engine, const std::string& table, std::vector<DeletedRecord> records);
// Drops the kept copies and the marks of pushed-out ones that have reached their age.
void forget_old_deleted(Engine& engine);
// Whether a copy of the record was kept and then pushed out by later deletions.
bool deleted_pushed_out(const Engine& engine, std::string_view table, std::int64_t id);

// The table's change number: moved by every row_changed and row_deleted notice of it, 0 before any.
std::uint64_t table_version(const Engine& engine, const std::string& table);

// 120 whole seconds old or more, or built before the generation or a table it names moved.
bool cached_answer_stale(const Engine& engine, const CachedAnswer& entry);

}  // namespace velk::core::engine
