// The dispatch frame around every command handler.
#include "core/engine/dispatch.hpp"

#include <exception>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/data/reading/read_snapshot.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/engine/rows/command_gates.hpp"
#include "core/engine/rows/command_table.hpp"
#include "core/engine/commits/file_gone_words.hpp"
#include "core/engine/handlers/handler_table.hpp"
#include "core/engine/commits/kept_copies_design.hpp"
#include "core/engine/state/run_rows.hpp"
#include "core/find/find_sql.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/command_facts.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/sqlite_error.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {

namespace {

// The commands that read records and nothing else, so one read transaction can hold them whole.
bool reads_in_one_snapshot(CommandKind kind) { return command_facts(kind).snapshot != SnapshotUse::none; }

// A savepoint around a changing handler, so a handler that fails half-way leaves nothing behind.
// Nested commands (filing) nest their savepoints inside the outer one. Outside a transaction the
// write lock is taken first: handlers read, check names and rows, then write, and a second engine
// on the file must wait its turn and see what the first wrote, not meet SQLite's busy error when
// it comes to write from an older state.
// As every SQLite failure is told: a full disk, a file busy with another change or one that may
// not be written is a refusal the person can act on, in the program's words; any other is ours.
CommandError sqlite_refusal(const SqliteError& error) { return to_command_error(CoreError(error)); }

class HandlerSavepoint {
 public:
  HandlerSavepoint(const Connection& db, const db::FileSeen& seen, KeptStatements* kept)
      : db_(db), seen_(seen), kept_(kept), began_(!db.in_transaction()) {
    if (began_) {
      if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) {
        // Another engine kept the file's write lock past the busy wait: running the handler
        // without its transaction could leave half a change, so the command is refused.
        // A file opened read-only is refused the same way, in words, before any handler runs.
        const int code = begun.error().primary_code();
        if (code == SQLITE_BUSY || code == SQLITE_READONLY) busy_ = sqlite_refusal(begun.error());
        return;
      }
    }
    open_ = run_kept(db, "SAVEPOINT velk_command", kept).has_value();
    if (!open_ && began_)
      velk::ignore(db.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
  }
  ~HandlerSavepoint() {
    if (open_)
      velk::ignore(db_.exec(began_ ? "ROLLBACK" : "ROLLBACK TO velk_command; RELEASE velk_command"),
                   "already failing; SQLite rolls back the rest as the connection closes");
  }
  HandlerSavepoint(const HandlerSavepoint&) = delete;
  HandlerSavepoint& operator=(const HandlerSavepoint&) = delete;
  bool open() const { return open_; }
  // Whether release() commits a transaction of its own, rather than a savepoint inside another.
  bool commits() const { return began_; }
  // The words when the write lock stayed with another engine, or the file may not be written.
  const std::optional<CommandError>& busy() const { return busy_; }

  // A commit that fails rolls back and reports it. A commit into a file that is no longer at its
  // path, or was cut short, would be acknowledged and then lost, so it is rolled back and refused.
  velk::Expected<void, CommandError> release(const std::filesystem::path& path) {
    if (!open_) return {};
    if (began_) {
      if (auto gone = file_left_its_path(db_, seen_, kept_)) return std::unexpected(file_gone_refusal(path, *gone));
    }
    auto done = began_ ? db_.exec("RELEASE velk_command; COMMIT") : run_kept(db_, "RELEASE velk_command", kept_);
    if (!done) return std::unexpected(sqlite_refusal(done.error()));
    open_ = false;
    return {};
  }

 private:
  const Connection& db_;
  const db::FileSeen& seen_;
  KeptStatements* kept_;
  bool began_;
  bool open_ = false;
  std::optional<CommandError> busy_;
};

// What a commit of row edits did to its table's records; none for any other command or answer.
std::optional<RunRows::Rows> rows_of_commit(const Command& command, const Response& answer) {
  if (command.kind() != kinds::commit_edit || answer.kind() != ResponseKind::committed) return std::nullopt;
  const CommitOutcome& done = answer.data<ResponseKind::committed>();
  const auto& args = command.args<kinds::commit_edit>();
  RunRows::Rows rows{args.table, {}, 0, {}, true};
  // A rehearsal took its rows back: the total is carried unmoved.
  if (args.rehearse) return rows;
  rows.inserted = done.inserted;
  rows.removed = done.deleted;
  // Each delete of a commit that succeeded removed its own record, so when their number is the
  // count removed, their ids are the ids removed.
  for (const RowEdit& edit : args.edits) {
    if (const auto* gone = std::get_if<row_edit::Delete>(&edit)) rows.removed_ids.push_back(gone->id);
  }
  rows.removed_known = rows.removed_ids.size() == done.deleted;
  return rows;
}

// After a command's own commit: a commit of row edits moves its table's total and places by what
// it inserted and deleted (no other table's rows cascade into a table of records); any other
// command's commit leaves every table to be read again at the state it made. Inside a run the rows
// wait for the run's one commit.
// `records_alone` when the commit changed records of a table of records and their history and
// nothing else: the design is the same after it as before, for the read lanes too.
void carry_totals(Engine& engine, const Command& command, const Response& answer, bool records_alone,
                  std::int64_t changed) {
  auto rows = rows_of_commit(command, answer);
  if (engine.run_rows.open()) {
    engine.run_rows.note(std::move(rows), records_alone, changed);
    return;
  }
  const auto step = engine.commit_trail.step(engine.database.connection);
  if (!step) return;
  if (records_alone) engine.table_totals.carry_design(step->before, step->after);
  if (!rows) return;
  data::CommitRows carried{rows->inserted, rows->removed, std::nullopt};
  if (rows->removed_known) carried.removed_ids = rows->removed_ids;
  engine.table_totals.carry(step->before, step->after, rows->table, carried);
}

// A table of the system's own, which a crafted file could describe as a table of records, holds
// accounts, grants or designs: a commit into it is not one of records alone.
bool records_table(std::string_view table) { return !table.starts_with("_sys_") && !table.starts_with("sqlite_"); }

Answer run_handler(Engine& engine, const Caller& caller, const Command& command, const CommandRow& row) {
  const Handler handler = handler_table()[static_cast<std::size_t>(command.kind())];
  // SQLite ignores the foreign-keys setting inside a transaction, so a schema change that
  // rebuilds a table has it turned off here, before the savepoint, and put back afterwards;
  // the rebuild checks the foreign keys itself before it finishes.
  std::optional<ForeignKeysOff> keys_off;
  if (row.cls == ClassKind::Schema) {
    if (auto off = ForeignKeysOff::begin(engine.database.connection)) keys_off.emplace(std::move(*off));
  }
  // A change of design carries the kept copies of deleted records along in memory; a commit that
  // fails leaves the table as it was, and the copies with it.
  std::optional<CopiesUntilCommitted> copies;
  if (row.cls == ClassKind::Schema) copies.emplace(engine);
  const std::int64_t rows_before = sqlite3_total_changes64(engine.database.connection.handle());
  std::optional<HandlerSavepoint> savepoint;
  if (row.checkpoint) {
    savepoint.emplace(engine.database.connection, engine.file_seen, &engine.read_memo.statements());
    if (savepoint->busy()) return std::unexpected(*savepoint->busy());
    if (!savepoint->open()) savepoint.reset();
  }
  // Notices a failed handler published would describe changes that were rolled back.
  const std::uint64_t seq_before = engine.notice_seq;
  auto failed = [&](const std::string& text) -> Answer {
    savepoint.reset();
    take_back_notices(engine, seq_before);
    if (engine.hooks.journal) engine.hooks.journal(text);
    return std::unexpected(CommandError::internal(text));
  };
  try {
    Answer answer = handler(engine, caller, command);
    const std::int64_t rows_after = sqlite3_total_changes64(engine.database.connection.handle());
    // A handler that failed in a file cut or gone meanwhile met the loss, not the fault it names
    // (a join, a field, a damaged page): the person is told what happened to the file.
    if (!answer && row.checkpoint && (!savepoint || savepoint->commits())) {
      if (auto gone = file_left_its_path(engine.database.connection, engine.file_seen)) {
        savepoint.reset();
        take_back_notices(engine, seq_before);
        return std::unexpected(file_gone_refusal(engine.database.path, *gone));
      }
    }
    if (answer && engine.hooks.after_handler) engine.hooks.after_handler(command);
    if (answer && savepoint) {
      const bool commits = savepoint->commits();
      // Readers of a state nothing is kept at wait for this commit's carry rather than read the
      // table again, from before the commit itself: while it writes, a log it starts over names
      // the state before it anew, where no carry reaches (core/engine/aside/read_aside.cpp).
      std::optional<CarryComing> coming;
      if (commits && command.kind() == kinds::commit_edit) coming.emplace(engine.table_totals);
      if (auto r = savepoint->release(engine.database.path); !r) {
        savepoint.reset();
        take_back_notices(engine, seq_before);
        if (engine.hooks.journal) engine.hooks.journal(command_error_text(r.error()));
        return std::unexpected(r.error());
      }
      // Inside a run its one commit comes later, for all of its requests (one_commit_run.hpp).
      if (commits || engine.run_rows.open()) {
        // The rows its handler changed were the commit's records and their history, and no hook
        // wrote after it: the gates' answers learnt before it still hold after it.
        const bool records_alone = command.kind() == kinds::commit_edit &&
                                   records_table(command.args<kinds::commit_edit>().table) &&
                                   sqlite3_total_changes64(engine.database.connection.handle()) == rows_after;
        carry_totals(engine, command, *answer, records_alone, rows_after - rows_before);
        if (records_alone) engine.read_memo.note_own_record_commit(rows_before, rows_after);
      }
    }
    if (answer && copies) copies->stood();
    return answer;
  } catch (const std::exception& e) {
    return failed(fmt::format("the command {} failed inside the engine: {}", command.name(), e.what()));
  } catch (...) {
    return failed(fmt::format("the command {} failed inside the engine", command.name()));
  }
}

}  // namespace

Answer execute_command(Engine& engine, const Caller& caller, const Command& command) {
  const CommandRow& row = command_row(command.kind());
  const CommandClass cls = classify_command(command);
  // Every page asks for news every few seconds, so a lapsed lease is told within seconds of lapsing.
  expire_lapsed_locks(engine);
  // The gates and the reading of a page, found ids or a place see one state of the file.
  std::optional<ReadSnapshot> snapshot;
  if (reads_in_one_snapshot(command.kind())) snapshot.emplace(engine.database.connection, engine.read_memo);

  if (auto gate = check_role_gate(engine, caller.user_id, caller.full_rights, cls); !gate) {
    return std::unexpected(gate.error());
  }

  // The hold is by the table's "held" column, which is exactly the changing classes less
  // enter_maintenance and leave_maintenance.
  if (engine.maintenance && !engine.maintenance->belongs_to(caller) && row.held) {
    const std::string& holder = engine.maintenance->name;
    return std::unexpected(
        CommandError::invalid(fmt::format("the database is closed for maintenance by {} — you can look, but changes "
                                          "must wait until it reopens",
                                          holder))
            .with_said(said("maintenance.closed", {{"holder", holder}})));
  }

  // From here a changing command writes; the gates above read the file's state once, and
  // everything after reads it afresh.
  if (row.checkpoint || row.daily) engine.read_memo.hold_turn(false);

  if (row.daily) {
    const std::int64_t today = engine.clock.local_day();
    if (today > engine.purged_on) {
      if (engine.hooks.purge_old_history) engine.hooks.purge_old_history(engine.database);
      engine.purged_on = today;
    }
  }

  if (carries_variable_find(command)) return std::unexpected(to_command_error(find_sent_error()));

  Answer answer = run_handler(engine, caller, command, row);
  // A change may have made a table small enough for a lane again.
  if (row.checkpoint) engine.read_lanes.misses.changed();
  if (!answer) return answer;

  if (row.notice == FrameNotice::schema_changed) publish_notice(engine, notice::SchemaChanged{});
  if (row.notice == FrameNotice::people_changed) publish_notice(engine, notice::PeopleChanged{});
  const bool skip_checkpoint = command.kind() == kinds::enter_maintenance &&
                               answer->kind() == ResponseKind::maintenance &&
                               !answer->data<ResponseKind::maintenance>().on;
  if (row.checkpoint && !skip_checkpoint) {
    engine.checkpoint_wanted = true;
    ++engine.checkpoints;
  }
  return answer;
}

}  // namespace velk::core::engine
